#include "platform/media/sound_file.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <limits>

#include "media_test_support.hpp"
#include "platform/media/audio_reader.hpp"
#include "platform/media/media_error.hpp"

namespace qm {
namespace {

using testing::ScratchFolder;

bool bitIdentical(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

std::vector<float> awkwardSamples(std::size_t count) {
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i) samples[i] = std::sin(static_cast<float>(i) * 0.01f) * 1.7f;
    if (count >= 6) {
        samples[0] = -0.0f;
        samples[1] = std::numeric_limits<float>::denorm_min();
        samples[2] = 3.5f;  // outside -1..1, kept as it is
        samples[3] = -12.25f;
        samples[4] = 1.0f;
        samples[5] = std::nextafter(1.0f, 2.0f);
    }
    return samples;
}

TEST(SoundFileTest, MonoFloatCafRoundTripIsBitIdentical) {
    ScratchFolder folder;
    // Empty, one buffer, and one frame past the writer's 65536-frame buffers.
    for (const std::size_t count : {std::size_t{0}, std::size_t{1000}, std::size_t{65537}}) {
        const auto path = folder / ("mono-" + std::to_string(count) + ".caf");
        const auto samples = awkwardSamples(count);
        writeMonoFloatCaf(path, samples, 48000);
        const SoundFileContents back = readSoundFile(path);
        EXPECT_EQ(back.sampleRate, 48000);
        EXPECT_EQ(back.channels, 1);
        EXPECT_TRUE(bitIdentical(back.samples, samples)) << count << " samples";
    }
}

TEST(SoundFileTest, TheGeneralReaderGetsTheSameSamplesAtTheFileRate) {
    ScratchFolder folder;
    const auto path = folder / "tone.caf";
    const auto samples = awkwardSamples(5000);
    writeMonoFloatCaf(path, samples, 16000);
    AudioReader reader(path, 16000, 1);
    std::vector<float> back;
    ASSERT_TRUE(reader.readAll(back));
    EXPECT_TRUE(bitIdentical(back, samples));
}

TEST(SoundFileTest, ReplacesAnExistingFileAndLeavesNoTemporaryFile) {
    ScratchFolder folder;
    const auto path = folder / "voice.caf";
    writeMonoFloatCaf(path, std::vector<float>(100, 0.25f), 48000);
    writeMonoFloatCaf(path, std::vector<float>(7, -0.5f), 48000);
    EXPECT_EQ(readSoundFile(path).samples, std::vector<float>(7, -0.5f));
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path())) ++entries;
    EXPECT_EQ(entries, 1u);
}

TEST(SoundFileTest, FailuresLeaveTheOldFileAndSayWhy) {
    ScratchFolder folder;
    const auto path = folder / "keep.caf";
    writeMonoFloatCaf(path, std::vector<float>(10, 0.1f), 48000);
    try {
        writeMonoFloatCaf(path, std::vector<float>(10, 0.9f), 0);
        FAIL() << "a rate of 0 was accepted";
    } catch (const MediaError& error) {
        EXPECT_EQ(error.code, MediaErrorCode::invalidSettings);
    }
    EXPECT_EQ(readSoundFile(path).samples, std::vector<float>(10, 0.1f));

    try {
        writeMonoFloatCaf(folder / "missing/x.caf", std::vector<float>(10), 48000);
        FAIL() << "a missing folder was accepted";
    } catch (const MediaError& error) {
        EXPECT_EQ(error.code, MediaErrorCode::writeFailed);
        EXPECT_NE(std::string(error.what()).find("missing/x.caf"), std::string::npos) << error.what();
    }
}

TEST(SoundFileTest, ReadingACutOffFileThrows) {
    ScratchFolder folder;
    const auto path = folder / "cut.caf";
    writeMonoFloatCaf(path, std::vector<float>(20000, 0.5f), 48000);
    std::filesystem::resize_file(path, std::filesystem::file_size(path) - 4000);
    EXPECT_THROW(readSoundFile(path), MediaError);
    AudioReader reader(path, 48000, 1);
    std::vector<float> samples;
    EXPECT_THROW(reader.readAll(samples), MediaError);
    EXPECT_THROW(readSoundFile(folder / "absent.caf"), MediaError);
}

}  // namespace
}  // namespace qm
