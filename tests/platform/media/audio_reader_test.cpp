#include "platform/media/audio_reader.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "media_test_support.hpp"
#include "platform/media/media_error.hpp"

namespace qm {
namespace {

using testing::ScratchFolder;

// 2.0 s of a stereo tone at 44.1 kHz: 0.5 sin(440 Hz) on the left, silence on the right.
void writeStereoTone(const std::filesystem::path& path) {
    MovieWriter writer(path, testing::soundSettings(44100, 2));
    std::vector<float> samples(88200 * 2, 0.0f);
    for (std::size_t i = 0; i < 88200; ++i)
        samples[2 * i] = 0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 440.0 * static_cast<double>(i) / 44100));
    writer.appendAudio(samples);
    writer.finish();
}

float peak(const std::vector<float>& samples, std::size_t from, std::size_t to) {
    float p = 0;
    for (std::size_t i = from; i < std::min(to, samples.size()); ++i) p = std::max(p, std::abs(samples[i]));
    return p;
}

TEST(AudioReaderTest, StereoMixesDownToOneChannelAtTheAskedRate) {
    ScratchFolder folder;
    const auto path = folder / "tone.mov";
    writeStereoTone(path);
    AudioReader reader(path, 16000, 1);
    ASSERT_TRUE(reader.hasAudio());
    EXPECT_EQ(reader.sourceSampleRate(), 44100);
    EXPECT_EQ(reader.sourceChannels(), 2);
    std::vector<float> samples;
    ASSERT_TRUE(reader.readAll(samples));
    EXPECT_NEAR(static_cast<double>(samples.size()), 32000, 40);
    // The mix is the average of both channels: half the left channel's level.
    EXPECT_NEAR(peak(samples, 4000, 28000), 0.25, 0.02);
}

TEST(AudioReaderTest, OneChannelUpToTwoCopiesIt) {
    ScratchFolder folder;
    const auto path = folder / "mono.mov";
    {
        MovieWriter writer(path, testing::soundSettings(48000, 1));
        std::vector<float> samples(48000);
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = 0.4f * static_cast<float>(std::sin(2 * std::numbers::pi * 300.0 * static_cast<double>(i) / 48000));
        writer.appendAudio(samples);
        writer.finish();
    }
    AudioReader reader(path, 48000, 2);
    std::vector<float> samples;
    ASSERT_TRUE(reader.readAll(samples));
    ASSERT_EQ(samples.size() % 2, 0u);
    EXPECT_NEAR(static_cast<double>(samples.size() / 2), 48000, 10);
    for (std::size_t i = 0; i < samples.size(); i += 2) ASSERT_EQ(samples[i], samples[i + 1]);
    EXPECT_NEAR(peak(samples, 2000, 90000), 0.4, 0.02);
}

TEST(AudioReaderTest, SeekStartsAtTheAskedTime) {
    ScratchFolder folder;
    const auto path = folder / "tone.mov";
    writeStereoTone(path);
    AudioReader whole(path, 16000, 1);
    std::vector<float> all;
    ASSERT_TRUE(whole.readAll(all));
    AudioReader reader(path, 16000, 1);
    reader.seek(1.5);
    std::vector<float> tail;
    ASSERT_TRUE(reader.readAll(tail));
    EXPECT_NEAR(static_cast<double>(tail.size()), static_cast<double>(all.size()) - 24000, 40);
}

TEST(AudioReaderTest, NoSoundReadsAsEmptyAndCancellingStops) {
    ScratchFolder folder;
    const auto silent = folder / "silent.mov";
    testing::writeGreyMovie(silent, 3, 30);
    AudioReader none(silent, 16000, 1);
    EXPECT_FALSE(none.hasAudio());
    std::vector<float> samples;
    EXPECT_TRUE(none.readAll(samples));
    EXPECT_TRUE(samples.empty());

    const auto tone = folder / "tone.mov";
    writeStereoTone(tone);
    AudioReader reader(tone, 16000, 1);
    int asked = 0;
    EXPECT_FALSE(reader.readAll(samples, [&] { return ++asked > 3; }));
    EXPECT_GT(samples.size(), 0u);
    EXPECT_LT(samples.size(), 16000u);

    EXPECT_THROW(AudioReader(tone, 0, 1), MediaError);
    EXPECT_THROW(AudioReader(folder / "absent.mov", 16000, 1), MediaError);
}

TEST(AudioReaderTest, ACutOffFileThrowsInsteadOfEndingShort) {
    ScratchFolder folder;
    const auto path = folder / "cut.mp4";
    {
        MovieWriterSettings settings = testing::soundSettings(48000, 1);
        settings.container = MovieContainer::mpeg4;
        settings.fastStart = true;  // the index is in front, so the file still opens when its end is gone
        MovieWriter writer(path, settings);
        std::vector<float> samples(48000 * 2);
        for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<float>(std::sin(0.05 * static_cast<double>(i)));
        writer.appendAudio(samples);
        writer.finish();
    }
    std::filesystem::resize_file(path, std::filesystem::file_size(path) * 2 / 3);
    AudioReader reader(path, 16000, 1);
    std::vector<float> samples;
    EXPECT_THROW(reader.readAll(samples), MediaError);
}

}  // namespace
}  // namespace qm
