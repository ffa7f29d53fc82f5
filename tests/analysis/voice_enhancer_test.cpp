#include "analysis/voice_enhancer.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <numbers>

#include "analysis_test_support.hpp"
#include "platform/media/audio_samples.hpp"
#include "platform/dsp/vector_ops.hpp"
#include "platform/media/media_error.hpp"
#include "platform/media/sound_file.hpp"
#include "support/file_size_limit.hpp"

namespace qm {
namespace {

using testing::TempFolder;
constexpr double rate = 48000;

// 10 s of steady hiss at 0.02 RMS with a louder tone from 3 to 7 s: the "voice".
std::vector<float> noisyRecording() {
    auto samples = testing::whiteNoise(480000, 0.02f);
    testing::addTone(samples, rate, 220, 0.3f, 3.0, 7.0);
    testing::addTone(samples, rate, 660, 0.15f, 3.0, 7.0);
    return samples;
}

struct Progress {
    std::vector<double> values;
    ProgressCallback callback() {
        return [this](double p) { values.push_back(p); };
    }
};

TEST(VoiceEnhancerTest, StandardDoesNothingAndAnExistingFileIsReusedWithoutProgress) {
    TempFolder folder;
    const auto input = folder.path() / "mic.caf";
    writeMonoCAF(std::vector<float>(2000, 0.1f), input, rate);
    writeMonoCAF(std::vector<float>(10, 0.5f), folder.path() / "voice-standard.caf", rate);
    Progress progress;
    EXPECT_EQ(VoiceEnhancer::process(input, VoiceMode::standard, folder.path(), progress.callback()), std::nullopt);
    EXPECT_TRUE(progress.values.empty());
    EXPECT_EQ(VoiceEnhancer::cacheURL(VoiceMode::noiseReduction, folder.path()), folder.path() / "voice-noiseReduction.caf");

    const auto url = VoiceEnhancer::process(input, VoiceMode::noiseReduction, folder.path(), progress.callback());
    EXPECT_EQ(url, folder.path() / "voice-noiseReduction.caf");
    // Short input: no gate progress, only the stage reports.
    EXPECT_EQ(progress.values, (std::vector<double>{0.1, 0.95, 1.0}));
    progress.values.clear();
    writeMonoCAF(std::vector<float>(96000, 0.3f), input, rate);  // the input changed: still reused
    EXPECT_EQ(VoiceEnhancer::process(input, VoiceMode::noiseReduction, folder.path(), progress.callback()), url);
    EXPECT_TRUE(progress.values.empty());
    EXPECT_EQ(readSoundFile(*url).samples.size(), 2000u);
}

TEST(VoiceEnhancerTest, SilentOrMissingInput) {
    TempFolder folder;
    const auto sample = testing::copyOfSamplePackage(folder.path());
    EXPECT_EQ(VoiceEnhancer::process(sample / "recording" / "screen.mov", VoiceMode::podcast, folder.path()), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "voice-podcast.caf"));
    EXPECT_ANY_THROW(VoiceEnhancer::process(folder.path() / "none.mov", VoiceMode::podcast, folder.path()));
}

TEST(VoiceEnhancerTest, TheGateTakesSteadyNoiseDownToItsFloorAndKeepsTheVoice) {
    const auto input = noisyRecording();
    auto samples = input;
    Progress progress;
    const auto gated = VoiceEnhancer::spectralGate(samples, progress.callback());
    ASSERT_EQ(gated.size(), input.size());
    // 480000 samples make 938 frames (the last ones padded): one report, at the first frame.
    EXPECT_EQ(progress.values, (std::vector<double>{0.1}));
    const float noiseBefore = testing::rmsOf(input, rate, 0.5, 2.5), noiseAfter = testing::rmsOf(gated, rate, 0.5, 2.5);
    const float voiceBefore = testing::rmsOf(input, rate, 4.0, 6.0), voiceAfter = testing::rmsOf(gated, rate, 4.0, 6.0);
    std::printf("steady noise %.4f -> %.4f (x%.3f); voice %.4f -> %.4f\n", noiseBefore, noiseAfter, noiseAfter / noiseBefore,
                voiceBefore, voiceAfter);
    EXPECT_NEAR(noiseAfter / noiseBefore, 0.12, 0.03);
    EXPECT_NEAR(voiceAfter / voiceBefore, 1.0, 0.05);
}

TEST(VoiceEnhancerTest, TheLastSamplesAreGatedLikeTheRestNotDropped) {
    // 480000 samples: the last 256 lie beyond the last whole frame. They are gated through a
    // zero-padded frame, so the tone that runs to the end is still there.
    std::vector<float> samples = testing::whiteNoise(480000, 0.01f);
    testing::addTone(samples, rate, 440, 0.4f, 5.0, 10.0);
    const auto gated = VoiceEnhancer::spectralGate(samples);
    const float body = testing::rmsOf(gated, rate, 9.0, 9.9), tail = testing::rmsOf(gated, rate, 10.0 - 256 / rate, 10.0);
    EXPECT_NEAR(tail / body, 1.0, 0.1) << "body " << body << " tail " << tail;
    EXPECT_NE(gated.back(), 0.0f);
    // 2048 samples or fewer pass through untouched.
    const std::vector<float> short_(2048, 0.25f);
    EXPECT_EQ(VoiceEnhancer::spectralGate(short_), short_);
}

TEST(VoiceEnhancerTest, PodcastLevelsTheVoiceAndTheLimiterHoldsTheCeiling) {
    TempFolder folder;
    const auto input = folder.path() / "mic.caf";
    auto samples = noisyRecording();
    testing::addTone(samples, rate, 1000, 0.9f, 5.0, 5.05);  // a sudden loud burst
    writeMonoCAF(samples, input, rate);
    Progress progress;
    const auto url = VoiceEnhancer::process(input, VoiceMode::podcast, folder.path(), progress.callback());
    ASSERT_TRUE(url);
    EXPECT_EQ(progress.values, (std::vector<double>{0.1, 0.1, 0.95, 1.0}));
    const auto out = readSoundFile(*url);
    EXPECT_EQ(out.sampleRate, 48000);
    ASSERT_EQ(out.samples.size(), samples.size());
    const float peak = dsp::maxMagnitude(out.samples);
    std::printf("podcast peak %.6f, voice RMS %.4f\n", peak, testing::rmsOf(out.samples, rate, 4.0, 6.0));
    EXPECT_LE(peak, std::pow(10.0f, -1.0f / 20.0f) * 1.000001f);
    EXPECT_GT(peak, 0.8f);
    // The loudness measure (the power of the 0.4 s blocks above 0.003 RMS) lands near -16 dB
    // (0.158); the limiter only trims it.
    double power = 0;
    int counted = 0;
    for (std::size_t start = 0; start + 19200 <= out.samples.size(); start += 19200) {
        const float block = dsp::rms(std::span<const float>(out.samples).subspan(start, 19200));
        if (block > 0.003f) {
            power += static_cast<double>(block) * block;
            ++counted;
        }
    }
    ASSERT_GT(counted, 0);
    EXPECT_NEAR(std::sqrt(power / counted), 0.158, 0.015);
}

TEST(VoiceEnhancerTest, LoudnessAndLimiterStages) {
    std::vector<float> short_(19199, 0.01f);
    VoiceEnhancer::normalizeLoudness(short_, -16);
    EXPECT_EQ(short_, std::vector<float>(19199, 0.01f));
    std::vector<float> quiet(48000, 0.0f);
    testing::addTone(quiet, rate, 300, 0.005f, 0, 1);  // RMS 0.0035, just counted
    const std::vector<float> before = quiet;
    VoiceEnhancer::normalizeLoudness(quiet, -16);
    EXPECT_NEAR(quiet[100] / before[100], 12.0, 1e-4);  // at most twelve times louder

    struct Case {
        const char* name;
        std::vector<float> samples;
    };
    std::vector<float> burst(9600, 0.0f);
    testing::addTone(burst, rate, 100, 3.0f, 0.05, 0.1);
    for (const Case& c : {Case{"full scale", std::vector<float>(4800, 1.0f)},
                          Case{"far beyond", std::vector<float>{0.2f, -5.0f, 4.0f, 0.95f, -0.95f, 2.0f}}, Case{"burst", burst}}) {
        auto s = c.samples;
        VoiceEnhancer::limit(s, -1);
        EXPECT_LE(dsp::maxMagnitude(s), 0.8912509f * 1.000001f) << c.name;
    }
    std::vector<float> gentle{0.1f, -0.5f, 0.3f};
    VoiceEnhancer::limit(gentle, -1);
    EXPECT_EQ(gentle, (std::vector<float>{0.1f, -0.5f, 0.3f}));
}

TEST(VoiceEnhancerTest, StagesRemoveDcAndRumble) {
    std::vector<float> s(48000, 0.5f);
    testing::addTone(s, rate, 30, 0.3f, 0, 1);
    testing::addTone(s, rate, 1000, 0.3f, 0, 1);
    VoiceEnhancer::dcBlock(s);
    VoiceEnhancer::highPass(s, 80);
    double mean = 0;
    for (std::size_t i = 24000; i < 48000; ++i) mean += s[i];
    EXPECT_NEAR(mean / 24000, 0.0, 0.002);
    // What is left is the 1 kHz tone (RMS 0.212); the 30 Hz rumble is mostly gone.
    EXPECT_NEAR(testing::rmsOf(s, rate, 0.5, 1.0), 0.212, 0.02);
    // The high-pass design: unity gain at the top, nothing at DC.
    const auto hp = VoiceEnhancer::highPassDesign(80);
    EXPECT_NEAR((hp.b0 + hp.b1 + hp.b2) / (1 + hp.a1 + hp.a2), 0.0, 1e-6);
    EXPECT_NEAR((hp.b0 - hp.b1 + hp.b2) / (1 - hp.a1 + hp.a2), 1.0, 1e-5);
}

TEST(VoiceEnhancerTest, EqualiserDesignsGiveTheVoiceChainsCoefficients) {
    struct Case {
        const char* name;
        VoiceEnhancer::Biquad design, expected;
    };
    const Case cases[] = {
        {"peaking 300 Hz -1.5 dB", VoiceEnhancer::peakingDesign(300, -1.5, 1),
         {0.9966769f, -1.9565867f, 0.96141934f, -1.9565867f, 0.9580963f}},
        {"peaking 3000 Hz +2 dB", VoiceEnhancer::peakingDesign(3000, 2, 1),
         {1.0377225f, -1.5785614f, 0.6709001f, -1.5785614f, 0.70862263f}},
        {"shelf 10 kHz +1.5 dB", VoiceEnhancer::highShelfDesign(10000, 1.5, 1),
         {1.104754f, -0.39396417f, 0.2144808f, -0.25810334f, 0.18337388f}},
        {"sibilance 6500 Hz +12 dB Q 2", VoiceEnhancer::peakingDesign(6500, 12, 2),
         {1.2566491f, -1.2051617f, 0.5711651f, -1.2051617f, 0.82781416f}},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(c.design.b0, c.expected.b0, 1e-6) << c.name;
        EXPECT_NEAR(c.design.b1, c.expected.b1, 1e-6) << c.name;
        EXPECT_NEAR(c.design.b2, c.expected.b2, 1e-6) << c.name;
        EXPECT_NEAR(c.design.a1, c.expected.a1, 1e-6) << c.name;
        EXPECT_NEAR(c.design.a2, c.expected.a2, 1e-6) << c.name;
    }
}

TEST(VoiceEnhancerTest, CancellingDuringTheGateWritesNothing) {
    TempFolder folder;
    const auto input = folder.path() / "mic.caf";
    writeMonoCAF(noisyRecording(), input, rate);
    std::atomic<bool> cancelled{false};
    // Loading is done once the first progress report arrives; the gate checks next.
    EXPECT_THROW(VoiceEnhancer::process(input, VoiceMode::podcast, folder.path(), [&](double) { cancelled = true; },
                                        [&] { return cancelled.load(); }),
                 CancellationError);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "voice-podcast.caf"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), std::filesystem::directory_iterator()), 1);
}

TEST(VoiceEnhancerTest, AShortWriteLeavesNoVoiceFileForALaterRunToReuse) {
    TempFolder folder;
    const auto input = folder.path() / "mic.caf";
    writeMonoCAF(noisyRecording(), input, rate);
    {
        testing::FileSizeLimit limit(256 * 1024);
        EXPECT_THROW(VoiceEnhancer::process(input, VoiceMode::noiseReduction, folder.path()), MediaError);
    }
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "voice-noiseReduction.caf"));
    const auto url = VoiceEnhancer::process(input, VoiceMode::noiseReduction, folder.path());
    ASSERT_TRUE(url);
    EXPECT_EQ(readSoundFile(*url).samples.size(), 480000u);
}

}  // namespace
}  // namespace qm
