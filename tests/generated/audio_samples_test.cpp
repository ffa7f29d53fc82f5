#include "platform/media/audio_samples.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "platform/media/media_error.hpp"
#include "platform/media/movie_writer.hpp"
#include "generated/sample_camera_audio.hpp"
#include "support/render_test_support.hpp"

namespace qm {
namespace {

using testing::TempFolder;

std::vector<float> ramp(std::size_t n) {
    std::vector<float> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<float>(i % 977) / 300.0f - 1.5f;  // beyond -1..1 too
    return v;
}

TEST(AudioSamplesTest, CafWrittenAndLoadedAtItsRateIsBitIdentical) {
    TempFolder folder;
    const auto path = folder.path() / "voice-podcast.caf";
    for (const std::size_t n : {std::size_t{0}, std::size_t{65537}}) {
        const auto samples = ramp(n);
        writeMonoCAF(samples, path, 48000);
        const auto back = loadMonoSamplesUninterrupted(path, 48000);
        ASSERT_EQ(back.size(), n);
        EXPECT_EQ(std::memcmp(back.data(), samples.data(), n * sizeof(float)), 0);
    }
}

TEST(AudioSamplesTest, RefusedWritesKeepTheEarlierFile) {
    TempFolder folder;
    const auto path = folder.path() / "music-loop.caf";
    writeMonoCAF(std::vector<float>(100, 0.5f), path, 48000);
    for (const double rate : {0.0, -48000.0, 44100.5, std::nan("")}) {
        try {
            writeMonoCAF(std::vector<float>(10, 0.1f), path, rate);
            ADD_FAILURE() << "rate " << rate << " accepted";
        } catch (const MediaError& error) {
            EXPECT_EQ(error.code, MediaErrorCode::invalidSettings);
        }
    }
    EXPECT_EQ(loadMonoSamplesUninterrupted(path, 48000), std::vector<float>(100, 0.5f));
    EXPECT_THROW(writeMonoCAF(std::vector<float>(10), folder.path() / "absent" / "x.caf", 48000), MediaError);
}

TEST(AudioSamplesTest, LoadersMixDownAndOnlyTheCheckedOneCancels) {
    TempFolder folder;
    const auto path = folder.path() / "system.mov";
    writeToneTrack(path, true, 2.0);  // stereo, 48 kHz
    const auto all = loadMonoSamplesUninterrupted(path, 16000);
    EXPECT_NEAR(static_cast<double>(all.size()), 32000, 2);
    EXPECT_THROW(loadMonoSamples(path, 16000, [] { return true; }), CancellationError);
    int calls = 0;
    EXPECT_EQ(loadMonoSamples(path, 16000, [&] { return ++calls < 0; }).size(), all.size());
    EXPECT_GT(calls, 1);

    const auto silent = folder.path() / "screen.mov";
    {
        VideoEncoding video;
        video.width = 16;
        video.height = 16;
        MovieWriterSettings settings;
        settings.video = video;
        MovieWriter writer(silent, settings);
        writer.appendVideoFrame(PixelBuffer(16, 16), 0);
        writer.finish();
    }
    EXPECT_TRUE(loadMonoSamplesUninterrupted(silent, 16000).empty());
    EXPECT_THROW(loadMonoSamplesUninterrupted(folder.path() / "absent.mov", 16000), MediaError);
    try {
        loadMonoSamplesUninterrupted(path, 0);
        ADD_FAILURE() << "rate 0 accepted";
    } catch (const MediaError& error) {
        EXPECT_EQ(error.code, MediaErrorCode::invalidSettings);
    }
}

TEST(AudioSamplesTest, ADamagedFileIsAnErrorNotAShorterSound) {
    TempFolder folder;
    const auto path = folder.path() / "mic.caf";
    writeMonoCAF(ramp(48000), path, 48000);
    std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
    EXPECT_THROW(loadMonoSamplesUninterrupted(path, 16000), MediaError);
}

}  // namespace
}  // namespace qm
