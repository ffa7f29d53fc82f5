#pragma once
// The settings keys that keep the person's answers to the two questions asked before a
// recording's frames or words go to the AI service: the AI magic command's and the chapter
// writer's. The settings window forgets both on request.
namespace qm::ai_consent {

inline constexpr const char* magicKey = "aiMagicConsent";
inline constexpr const char* chaptersKey = "aiChaptersConsent";

}  // namespace qm::ai_consent
