#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "analysis/silence_detector.hpp"
#include "analysis/waveform_builder.hpp"
#include "analysis_test_support.hpp"
#include "core/package/project_package.hpp"
#include "platform/media/audio_samples.hpp"

namespace qm {
namespace {

using testing::TempFolder;

void writeBytes(const std::filesystem::path& path, std::size_t n) {
    std::ofstream out(path, std::ios::binary);
    const float peaks[3] = {0.25f, 0.5f, 0.75f};
    out.write(reinterpret_cast<const char*>(peaks), static_cast<std::streamsize>(n));
}

TEST(WaveformBuilderTest, OnePeakPerHundredthOfASecondAndAShortLastBin) {
    std::vector<float> samples(40000, 0.0f);
    samples[159] = -0.6f;
    samples[160] = 0.2f;
    samples[39999] = 0.9f;
    const auto peaks = WaveformBuilder::peaks(samples);
    ASSERT_EQ(peaks.size(), 250u);
    EXPECT_EQ(peaks[0], 0.6f);
    EXPECT_EQ(peaks[1], 0.2f);
    EXPECT_EQ(peaks[249], 0.9f);
    std::vector<float> odd(161, 0.1f);
    odd[160] = -0.3f;
    EXPECT_EQ(WaveformBuilder::peaks(odd), (std::vector<float>{0.1f, 0.3f}));
    EXPECT_TRUE(WaveformBuilder::peaks({}).empty());
}

TEST(WaveformBuilderTest, BuildsFromTheFileAndTrustsACacheOfAtLeastFourBytes) {
    TempFolder folder;
    const auto sound = folder.path() / "mic.caf";
    std::vector<float> samples(48000, 0.0f);
    testing::addTone(samples, 48000, 440, 0.5f, 0.5, 1.0);
    writeMonoCAF(samples, sound, 48000);
    const auto cache = folder.path() / "waveform-mic.bin";

    // A cache of 3 bytes is too short: the peaks are built and the cache replaced.
    writeBytes(cache, 3);
    const auto peaks = WaveformBuilder::build(sound, cache);
    ASSERT_EQ(peaks.size(), 100u);
    EXPECT_LT(peaks[10], 0.01f);
    EXPECT_NEAR(peaks[70], 0.5f, 0.02f);
    ASSERT_EQ(std::filesystem::file_size(cache), 400u);
    EXPECT_EQ(WaveformBuilder::build(folder.path() / "absent.caf", cache), peaks);

    // A cache of 10 bytes gives 2 peaks, whatever the media holds.
    writeBytes(cache, 10);
    EXPECT_EQ(WaveformBuilder::build(sound, cache), (std::vector<float>{0.25f, 0.5f}));
    // Without a cache file name nothing is written; an unwritable cache is no error.
    EXPECT_EQ(WaveformBuilder::build(sound, std::nullopt), peaks);
    EXPECT_EQ(WaveformBuilder::build(sound, folder.path() / "no" / "folder.bin"), peaks);
}

TEST(WaveformBuilderTest, AFileWithoutSoundGivesNoPeaksAndNoCacheAndUnreadableFilesThrow) {
    TempFolder folder;
    const ProjectPackage package(testing::copyOfSamplePackage(folder.path()));
    const auto movie = package.recordingURL() / "screen.mov";  // video only
    const auto cache = folder.path() / "waveform-system.bin";
    EXPECT_TRUE(WaveformBuilder::build(movie, cache).empty());
    EXPECT_FALSE(std::filesystem::exists(cache));
    EXPECT_ANY_THROW(WaveformBuilder::build(folder.path() / "missing.mov", cache));
}

TEST(WaveformBuilderTest, TheSampleProjectsMicrophoneHas1400Bins) {
    TempFolder folder;
    const ProjectPackage package(testing::copyOfSamplePackage(folder.path()));
    const auto cache = package.derivedURL() / "waveform-mic.bin";
    std::filesystem::create_directories(package.derivedURL());
    const auto peaks = WaveformBuilder::build(package.recordingURL() / "mic.mov", cache);
    EXPECT_EQ(peaks.size(), 1400u);
    EXPECT_EQ(std::filesystem::file_size(cache), 1400u * 4);
    const auto speech = SilenceDetector::speechRanges(peaks, WaveformBuilder::binsPerSecond);
    EXPECT_FALSE(speech.empty());
    for (const auto& range : speech) {
        EXPECT_GE(range.start, 0);
        EXPECT_LE(range.end, 14.0);
    }
}

std::vector<float> bins(std::size_t count, std::initializer_list<std::pair<std::size_t, std::size_t>> loud, float level = 0.5f) {
    std::vector<float> peaks(count, 0.0f);
    for (const auto& [from, to] : loud)
        for (std::size_t i = from; i <= to; ++i) peaks[i] = level;
    return peaks;
}

TEST(SilenceDetectorTest, SpeechRangesOpenBeforeAndCloseAfterTheLoudBins) {
    struct Case {
        const char* name;
        std::vector<float> peaks;
        std::vector<TimeRange> expected;
    };
    const std::vector<Case> cases{
        {"one loud bin", bins(200, {{50, 50}}), {{0.40, 0.85}}},
        {"pre-roll stops at zero", bins(200, {{5, 5}}), {{0.0, 0.40}}},
        {"overlapping ranges stay apart; the last ends with the list", bins(90, {{0, 9}, {50, 59}}),
         {{0.0, 0.44}, {0.40, 0.90}}},
        {"a 35-bin gap keeps one range", bins(200, {{10, 19}, {55, 60}}), {{0.0, 0.95}}},
        {"a 36-bin gap splits it", bins(200, {{10, 19}, {56, 60}}), {{0.0, 0.54}, {0.46, 0.95}}},
        {"equal peaks above -45 dB raise the threshold over every bin", std::vector<float>(100, 0.01f), {}},
        {"nothing", {}, {}},
    };
    for (const auto& c : cases) {
        const auto ranges = SilenceDetector::speechRanges(c.peaks, 100);
        ASSERT_EQ(ranges.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < ranges.size(); ++i) {
            EXPECT_NEAR(ranges[i].start, c.expected[i].start, 1e-12) << c.name;
            EXPECT_NEAR(ranges[i].end, c.expected[i].end, 1e-12) << c.name;
        }
    }
}

TEST(SilenceDetectorTest, TheThresholdFollowsTheNoiseFloor) {
    // A floor of 0.01 (the 10th percentile) puts the threshold at 0.04: 0.03 is quiet, 0.05 loud.
    std::vector<float> peaks(100, 0.01f);
    peaks[40] = 0.03f;
    EXPECT_TRUE(SilenceDetector::speechRanges(peaks, 100).empty());
    peaks[40] = 0.05f;
    EXPECT_EQ(SilenceDetector::speechRanges(peaks, 100).size(), 1u);
    // Below the -45 dB minimum nothing counts as speech, however far above the floor.
    std::vector<float> quiet(100, 0.0f);
    quiet[40] = 0.005f;
    EXPECT_TRUE(SilenceDetector::speechRanges(quiet, 100).empty());
}

TEST(SilenceDetectorTest, SilencesFillTheGapsOfAtLeastTheMinimum) {
    struct Case {
        const char* name;
        std::vector<TimeRange> speech;
        double duration;
        std::vector<TimeRange> expected;
    };
    const std::vector<Case> cases{
        {"no speech, long enough", {}, 3.0, {{0, 3.0}}},
        {"no speech, too short", {}, 1.0, {}},
        {"exactly the minimum counts", {{1.5, 2.0}}, 3.5, {{0, 1.5}, {2.0, 3.5}}},
        {"short gaps are skipped", {{0.5, 2.0}, {3.0, 4.0}}, 4.2, {}},
        {"an overlapping earlier end never moves the cursor back", {{0.0, 6.0}, {1.0, 2.0}, {8.0, 9.0}}, 9.0, {{6.0, 8.0}}},
    };
    for (const auto& c : cases) {
        const auto silences = SilenceDetector::silences(c.speech, c.duration, 1.5);
        EXPECT_EQ(silences, c.expected) << c.name;
    }
}

}  // namespace
}  // namespace qm
