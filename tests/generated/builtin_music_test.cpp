#include "generated/builtin_music.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/dsp/vector_ops.hpp"
#include "platform/media/media_error.hpp"
#include "platform/media/sound_file.hpp"
#include "support/file_size_limit.hpp"
#include "support/render_test_support.hpp"

namespace qm {
namespace {

using testing::TempFolder;

// The level of the loop at the given points, as the root of the mean power of 20 ms around
// each (averaging over several points evens out the beating of the chord's notes).
float levelAround(const std::vector<float>& loop, std::initializer_list<double> seconds) {
    double power = 0;
    for (const double t : seconds) {
        const auto start = static_cast<std::size_t>(t * 48000) - 480;
        power += dsp::meanSquare(std::span<const float>(loop).subspan(start, 960));
    }
    return static_cast<float>(std::sqrt(power / static_cast<double>(seconds.size())));
}

// The largest jump between neighbouring samples over the whole loop.
float largestStep(const std::vector<float>& loop) {
    float step = 0;
    for (std::size_t i = 1; i < loop.size(); ++i) step = std::max(step, std::abs(loop[i] - loop[i - 1]));
    return step;
}

TEST(BuiltinMusicTest, FirstCallWritesA24SecondLoopPeakingAtPointSevenAndLaterCallsReuseIt) {
    ASSERT_EQ(BuiltinMusic::tracks(), (std::vector<BuiltinMusic::Track>{
                                          {"calm", "Calm Pad"}, {"focus", "Focus Pulse"}, {"bright", "Bright Air"}}));
    TempFolder folder;
    const auto directory = folder.path() / "Quillmere" / "Music";
    const auto url = BuiltinMusic::url("calm", directory);
    EXPECT_EQ(url, directory / "music-calm.caf");
    const auto file = readSoundFile(url);
    EXPECT_EQ(file.sampleRate, 48000);
    EXPECT_EQ(file.channels, 1);
    ASSERT_EQ(file.samples.size(), 1'152'000u);
    EXPECT_NEAR(dsp::maxMagnitude(file.samples), 0.7f, 1e-6);

    const auto written = std::filesystem::last_write_time(url);
    EXPECT_EQ(BuiltinMusic::url("calm", directory), url);
    EXPECT_EQ(std::filesystem::last_write_time(url), written);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory), std::filesystem::directory_iterator()), 1);
}

TEST(BuiltinMusicTest, LoopsJoinWithoutASeamAndOnlyFocusPulses) {
    for (const char* id : {"calm", "focus", "bright"}) {
        const auto loop = BuiltinMusic::synthesize(id);
        ASSERT_EQ(loop.size(), BuiltinMusic::loopFrames);
        // Playing the loop again from its start is no larger a step than any inside it.
        EXPECT_LE(std::abs(loop.front() - loop.back()), largestStep(loop)) << id;
        // Within the first chord the 2 Hz pulse is at its top on every half second and at its
        // bottom (0.55 of the level) a quarter of a second later.
        const float ratio = levelAround(loop, {2.25, 2.75, 3.25, 3.75, 4.25, 4.75, 5.25, 5.75}) /
                            levelAround(loop, {2.0, 2.5, 3.0, 3.5, 4.0, 4.5, 5.0, 5.5});
        if (std::string(id) == "focus")
            EXPECT_NEAR(ratio, 0.55, 0.08) << id;
        else
            EXPECT_NEAR(ratio, 1.0, 0.15) << id;
    }
    EXPECT_EQ(BuiltinMusic::synthesize("jazz"), BuiltinMusic::synthesize("calm"));
    EXPECT_NE(BuiltinMusic::synthesize("bright"), BuiltinMusic::synthesize("calm"));
}

TEST(BuiltinMusicTest, UnknownIdsGetTheCalmLoopUnderTheirOwnNameButNeverLeaveTheFolder) {
    TempFolder folder;
    const auto url = BuiltinMusic::url("jazz", folder.path());
    EXPECT_EQ(url.filename(), "music-jazz.caf");
    EXPECT_EQ(readSoundFile(url).samples, BuiltinMusic::synthesize("calm"));
    EXPECT_THROW(BuiltinMusic::url("x/../../escaped", folder.path() / "music"), std::invalid_argument);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "music"));
}

TEST(BuiltinMusicTest, AShortWriteLeavesNoLoopBehind) {
    TempFolder folder;
    {
        testing::FileSizeLimit limit(1024 * 1024);
        EXPECT_THROW(BuiltinMusic::url("bright", folder.path()), MediaError);
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
    EXPECT_EQ(readSoundFile(BuiltinMusic::url("bright", folder.path())).samples.size(), 1'152'000u);
}

}  // namespace
}  // namespace qm
