#include "generated/click_track_builder.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "platform/media/audio_samples.hpp"
#include "platform/dsp/vector_ops.hpp"
#include "platform/media/media_error.hpp"
#include "platform/media/sound_file.hpp"
#include "support/render_test_support.hpp"
#include "support/file_size_limit.hpp"
#include "core/package/cursor_log.hpp"

namespace qm {
namespace {

using testing::TempFolder;

std::vector<ClickEvent> clicksAt(std::initializer_list<double> times) {
    std::vector<ClickEvent> clicks;
    for (const double t : times) clicks.push_back({t, 0.5, 0.5, 0});
    return clicks;
}

std::vector<std::string> filesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    return names;
}

std::string hexOf(std::uint64_t value) {
    char text[17];
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(value));
    return text;
}

TEST(ClickTrackBuilderTest, SoundsHaveTheirLengthsPeakAtPointEightAndRepeatExactly) {
    ASSERT_EQ(ClickTrackBuilder::sounds(), (std::vector<ClickTrackBuilder::Sound>{
                                               {"soft", "Soft"}, {"tap", "Tap"}, {"mechanical", "Mechanical"}}));
    struct Case {
        const char* id;
        std::size_t length;
    };
    for (const Case c : {Case{"tap", 1440}, Case{"mechanical", 2880}, Case{"soft", 2400}}) {
        const auto sound = ClickTrackBuilder::sample(c.id, 48000);
        EXPECT_EQ(sound.size(), c.length) << c.id;
        EXPECT_EQ(dsp::maxMagnitude(sound), 0.8f) << c.id;
        EXPECT_EQ(ClickTrackBuilder::sample(c.id, 48000), sound) << c.id;
    }
    EXPECT_EQ(ClickTrackBuilder::sample("bell", 48000), ClickTrackBuilder::sample("soft", 48000));
    // 0.018 s is just under 864 samples at 48 kHz: the second burst of "mechanical" starts at
    // 863, where the level jumps back up although the first burst keeps decaying.
    const auto mechanical = ClickTrackBuilder::sample("mechanical", 48000);
    auto level = [&](std::size_t from) {
        return dsp::rms(std::span<const float>(mechanical).subspan(from, 40));
    };
    EXPECT_GT(level(863), 2 * level(823));
    // Another rate scales the lengths; a rate too low for one sample gives an empty sound.
    EXPECT_EQ(ClickTrackBuilder::sample("tap", 16000).size(), 480u);
    EXPECT_TRUE(ClickTrackBuilder::sample("tap", 10).empty());
}

TEST(ClickTrackBuilderTest, FileNameHashesTheSoundAndThreeDecimalTimesInTheGivenOrder) {
    EXPECT_EQ(ClickTrackBuilder::fileName("tap", clicksAt({1.0, 2.5})), "clicks-" + hexOf(fnv1a64("tap1.0002.500")) + ".caf");
    EXPECT_NE(ClickTrackBuilder::fileName("tap", clicksAt({2.5, 1.0})), ClickTrackBuilder::fileName("tap", clicksAt({1.0, 2.5})));
    // "%.3f" rounding: 0.9995 is fed as 1.000, 0.99949 as 0.999.
    EXPECT_EQ(ClickTrackBuilder::fileName("soft", clicksAt({0.9995, 0.99949})),
              "clicks-" + hexOf(fnv1a64("soft1.0000.999")) + ".caf");
    EXPECT_EQ(ClickTrackBuilder::fileName("soft", clicksAt({-0.25})), "clicks-" + hexOf(fnv1a64("soft-0.250")) + ".caf");
    EXPECT_EQ(ClickTrackBuilder::fileName("soft", {}), "clicks-" + hexOf(fnv1a64("soft")) + ".caf");
    // The hash itself: FNV-1a's published value for "a", and no leading zeros in the name.
    EXPECT_EQ(fnv1a64("a"), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(fnv1a64(""), 0xcbf29ce484222325ull);
}

TEST(ClickTrackBuilderTest, TrackPlacesTheSoundAtEveryClickAcrossBufferEdges) {
    TempFolder folder;
    const auto mechanical = ClickTrackBuilder::sample("mechanical", 48000);
    // A click at 0.99 s crosses the first one-second buffer; one before zero keeps only its
    // tail; clicks at or after the end add nothing.
    const auto clicks = clicksAt({3.0, 0.99, -0.03, 2.0});
    const auto url = ClickTrackBuilder::build(clicks, 2.0, "mechanical", folder.path());
    EXPECT_EQ(url, folder.path() / ClickTrackBuilder::fileName("mechanical", clicks));
    const auto file = readSoundFile(url);
    EXPECT_EQ(file.sampleRate, 48000);
    EXPECT_EQ(file.channels, 1);
    ASSERT_EQ(file.samples.size(), 96000u);
    std::vector<float> expected(96000, 0.0f);
    for (std::size_t j = 0; j < mechanical.size(); ++j) expected[47520 + j] += mechanical[j];
    for (std::size_t j = 1440; j < mechanical.size(); ++j) expected[j - 1440] += mechanical[j];
    EXPECT_EQ(file.samples, expected);
    EXPECT_EQ(filesIn(folder.path()).size(), 1u);  // no temporary file left
}

TEST(ClickTrackBuilderTest, OverlappingClicksAddUpUnclippedAndNoClicksGiveSilence) {
    TempFolder folder;
    const auto tap = ClickTrackBuilder::sample("tap", 48000);
    const auto both = readSoundFile(ClickTrackBuilder::build(clicksAt({0.5, 0.501}), 1.0, "tap", folder.path())).samples;
    float peak = 0;
    for (std::size_t j = 0; j < tap.size(); ++j) {
        const float expected = tap[j] + (j >= 48 ? tap[j - 48] : 0.0f);
        ASSERT_EQ(both[24000 + j], expected) << j;
        peak = std::max(peak, std::abs(expected));
    }
    EXPECT_GT(peak, 0.8f);

    const auto silent = ClickTrackBuilder::build({}, 1.5, "tap", folder.path());
    EXPECT_EQ(silent.filename(), "clicks-" + hexOf(fnv1a64("tap")) + ".caf");
    const auto contents = readSoundFile(silent);
    EXPECT_EQ(contents.samples, std::vector<float>(72000, 0.0f));
    // Times that are not numbers add nothing; a length that is not a number gives no frames.
    TempFolder odd;
    const auto strange = clicksAt({std::nan(""), 0.5, INFINITY});
    const auto withOdd = readSoundFile(ClickTrackBuilder::build(strange, 1.0, "tap", odd.path())).samples;
    EXPECT_EQ(withOdd[24000], tap[0]);
    EXPECT_TRUE(readSoundFile(ClickTrackBuilder::build(clicksAt({0.2}), std::nan(""), "tap", odd.path())).samples.empty());
    // Under one sample long: a valid file without frames.
    TempFolder other;
    EXPECT_TRUE(readSoundFile(ClickTrackBuilder::build(clicksAt({0.0}), 0.00001, "tap", other.path())).samples.empty());
}

TEST(ClickTrackBuilderTest, AnExistingFileIsReusedWhateverItsLength) {
    TempFolder folder;
    const auto clicks = clicksAt({0.2});
    const auto url = ClickTrackBuilder::build(clicks, 1.0, "soft", folder.path());
    writeMonoCAF(std::vector<float>(10, 0.25f), url, 48000);
    EXPECT_EQ(ClickTrackBuilder::build(clicks, 30.0, "soft", folder.path()), url);
    EXPECT_EQ(readSoundFile(url).samples, std::vector<float>(10, 0.25f));
}

using testing::FileSizeLimit;

TEST(ClickTrackBuilderTest, AShortWriteFailsAndLeavesNoFileForALaterRunToReuse) {
    TempFolder folder;
    const auto clicks = clicksAt({1.0, 5.0});
    {
        FileSizeLimit limit(64 * 1024);
        EXPECT_THROW(ClickTrackBuilder::build(clicks, 10.0, "tap", folder.path()), MediaError);
    }
    EXPECT_TRUE(filesIn(folder.path()).empty());
    const auto url = ClickTrackBuilder::build(clicks, 10.0, "tap", folder.path());
    EXPECT_EQ(readSoundFile(url).samples.size(), 480000u);
}

}  // namespace
}  // namespace qm
