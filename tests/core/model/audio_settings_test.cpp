#include "core/model/audio_settings.hpp"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(AudioSettings, EmptyObjectReadsAsDefaults) {
    const AudioSettings a = decodeFromText<AudioSettings>("{}");
    EXPECT_EQ(a, AudioSettings());
    EXPECT_EQ(a.micVolume, 1.0);
    EXPECT_EQ(a.systemVolume, 1.0);
    EXPECT_EQ(a.voiceMode, VoiceMode::standard);
    EXPECT_EQ(a.musicVolume, 0.2);
    EXPECT_TRUE(a.musicDuckUnderVoice);
    EXPECT_FALSE(a.musicPath || a.musicBuiltinID);
}

TEST(AudioSettings, UnknownVoiceModeFallsBackAndKeepsTheOtherKeys) {
    const AudioSettings a = decodeFromText<AudioSettings>(
        R"({"voiceMode":"studio","micVolume":1.7,"musicPath":null,"musicBuiltinID":"loop-2","musicDuckUnderVoice":false})");
    EXPECT_EQ(a.voiceMode, VoiceMode::standard);
    EXPECT_EQ(a.micVolume, 1.7);
    EXPECT_FALSE(a.musicPath.has_value());
    EXPECT_EQ(a.musicBuiltinID, "loop-2");
    EXPECT_FALSE(a.musicDuckUnderVoice);
    EXPECT_EQ(decodeFromText<AudioSettings>(R"({"voiceMode":"podcast"})").voiceMode, VoiceMode::podcast);
}

TEST(AudioSettings, WritesMusicKeysOnlyWhenPresentAndRoundTrips) {
    const Json plain = encodeJson(AudioSettings());
    EXPECT_EQ(plain.size(), 5u);
    EXPECT_FALSE(plain.contains("musicPath"));
    EXPECT_FALSE(plain.contains("musicBuiltinID"));

    AudioSettings a;
    a.voiceMode = VoiceMode::noiseReduction;
    a.musicPath = "/music/theme.m4a";
    a.musicVolume = 0.05;
    a.systemVolume = 0;
    const Json json = encodeJson(a);
    EXPECT_EQ(json.at("voiceMode"), "noiseReduction");
    EXPECT_EQ(decodeFromText<AudioSettings>(encodeJsonText(json)), a);
}

TEST(AudioSettings, VoiceModeTitles) {
    EXPECT_EQ(allCases<VoiceMode>(), (std::array{VoiceMode::standard, VoiceMode::noiseReduction, VoiceMode::podcast}));
    EXPECT_EQ(title(VoiceMode::standard), "Standard");
    EXPECT_EQ(title(VoiceMode::noiseReduction), "Noise reduction");
    EXPECT_EQ(title(VoiceMode::podcast), "Podcast");
    EXPECT_FALSE(fromString<VoiceMode>("Podcast").has_value());
}

}  // namespace
}  // namespace qm
