#pragma once
// The unattended AI modes: an AI zoom plan or an AI chapter plan of a project package, and a
// check of both planners on a fresh sample project. Each prints machine-readable lines and
// applies nothing to the package.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ai/ai_service_client.hpp"
#include "app/shell/launch_modes.hpp"

namespace qm {

// Receives each line as its tag ("AI_STATUS ") and its text; the default prints it.
using AILinePrinter = std::function<void(std::string_view tag, std::string_view text)>;

// "--ai-zooms PACKAGE": AI_STATUS lines, AI_MODEL, AI_SUMMARY and one AI_ZOOM per sanitized
// segment; or AI_ERROR. True when the plan arrived.
bool runAIZoomsMode(const std::filesystem::path& package, const AIServiceEnvironment& environment,
                    const AILinePrinter& print);
// "--ai-chapters PACKAGE": AI_STATUS lines, AI_TITLE, AI_SUMMARY, AI_THUMBNAIL and one
// AI_CHAPTER per sanitized chapter; or AI_ERROR.
bool runAIChaptersMode(const std::filesystem::path& package, const AIServiceEnvironment& environment,
                       const AILinePrinter& print);
// "--check-ai": AI_ZOOMS and AI_CHAPTERS for a sample project made in the temporary folder
// and removed afterwards; AI_ERROR at the first failure.
bool runAICheckMode(const AIServiceEnvironment& environment, const AILinePrinter& print);

// True for "--ai-zooms", "--ai-chapters" and "--check-ai".
bool isAILaunchMode(const LaunchMode& mode);

// Runs the mode when it is one of the AI modes, against this computer's AI service, printing
// to standard output; the process's exit status (0 on success), or none for other modes.
std::optional<int> runAILaunchMode(const LaunchMode& mode);

}  // namespace qm
