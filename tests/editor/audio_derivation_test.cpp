#include "editor/audio_derivation.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "analysis/analysis_test_support.hpp"
#include "core/package/project_package.hpp"
#include "generated/builtin_music.hpp"
#include "generated/click_track_builder.hpp"
#include "platform/media/sound_file.hpp"

namespace qm {
namespace {

using testing::TempFolder;

TEST(AudioDerivationTest, TheDefaultSampleProjectGetsOnlyItsSpeechRanges) {
    TempFolder folder;
    const ProjectPackage package(testing::copyOfSamplePackage(folder.path()));
    const RecordingAssets assets(package);
    std::vector<std::string> notices;
    const auto derived = deriveAudio(assets, package.loadProject(), folder.path() / "music",
                                     [&](const std::string& n) { notices.push_back(n); });
    EXPECT_TRUE(notices.empty());
    EXPECT_FALSE(derived.clickTrackURL);
    EXPECT_FALSE(derived.musicURL);
    EXPECT_FALSE(derived.processedMicURL);
    EXPECT_FALSE(derived.speechRanges.empty());
    EXPECT_EQ(std::filesystem::file_size(package.derivedURL() / "waveform-mic.bin"), 1400u * 4);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "music"));
}

TEST(AudioDerivationTest, ChosenClicksMusicAndVoiceAreMadeOnceAndReused) {
    TempFolder folder;
    const ProjectPackage package(testing::copyOfSamplePackage(folder.path()));
    const RecordingAssets assets(package);
    Project project = package.loadProject();
    project.look.cursor.clickSoundID = "tap";
    project.audio.musicBuiltinID = "focus";
    project.audio.voiceMode = VoiceMode::podcast;
    const auto music = folder.path() / "music";

    const auto derived = deriveAudio(assets, project, music);
    ASSERT_TRUE(derived.clickTrackURL);
    EXPECT_EQ(*derived.clickTrackURL, package.derivedURL() / ClickTrackBuilder::fileName("tap", assets.cursorLog().clicks));
    const auto clicks = readSoundFile(*derived.clickTrackURL);
    EXPECT_EQ(clicks.samples.size(), 14u * 48000);
    // The sample's first click is at 2.5 s.
    EXPECT_EQ(clicks.samples[120000], ClickTrackBuilder::sample("tap", 48000)[0]);
    EXPECT_EQ(derived.musicURL, music / "music-focus.caf");
    EXPECT_EQ(derived.processedMicURL, package.derivedURL() / "voice-podcast.caf");
    EXPECT_EQ(readSoundFile(*derived.processedMicURL).samples.size(), 14u * 48000);

    // A second run finds everything in place.
    const auto times = std::filesystem::last_write_time(*derived.processedMicURL);
    EXPECT_EQ(deriveAudio(assets, project, music), derived);
    EXPECT_EQ(std::filesystem::last_write_time(*derived.processedMicURL), times);

    // An imported music file is used where it is; a failing part is reported, the rest made.
    project.audio.musicPath = (folder.path() / "song.mp3").string();
    project.look.cursor.clickSoundID.reset();
    project.audio.voiceMode = VoiceMode::noiseReduction;
    std::filesystem::remove_all(package.recordingURL() / "mic.mov");
    std::filesystem::remove(package.derivedURL() / "waveform-mic.bin");
    std::vector<std::string> notices;
    const auto other = deriveAudio(assets, project, music, [&](const std::string& n) { notices.push_back(n); });
    EXPECT_EQ(other.musicURL, folder.path() / "song.mp3");
    EXPECT_FALSE(other.clickTrackURL);
    EXPECT_FALSE(other.processedMicURL);
    EXPECT_TRUE(other.speechRanges.empty());
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[1].rfind("Voice processing failed, so the original audio is used. ", 0), 0u) << notices[1];
}

TEST(AudioDerivationTest, BuiltinMusicLivesInTheUsersDataFolder) {
    auto saved = [](const char* name) {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    const auto oldData = saved("XDG_DATA_HOME"), oldHome = saved("HOME");
    ::setenv("XDG_DATA_HOME", "/data/home", 1);
    EXPECT_EQ(builtinMusicFolder(), std::filesystem::path("/data/home/Quillmere/Music"));
    ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
    ::setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(builtinMusicFolder(), std::filesystem::path("/home/someone/.local/share/Quillmere/Music"));
    for (const auto& [name, value] : {std::pair{"XDG_DATA_HOME", oldData}, std::pair{"HOME", oldHome}}) {
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
}

}  // namespace
}  // namespace qm
