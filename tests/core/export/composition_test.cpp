#include "core/export/composition.hpp"

#include <gtest/gtest.h>

#include "test_builders.hpp"

namespace qm {
namespace {

TEST(CompositionLayout, ClipsFillTheirOutputLengthWhateverTheTrackCovers) {
    // 30 s movie: a fast clip inside, a clip running past the end, a clip wholly beyond it.
    const auto segs = layOutClipByClip({clip(10, 20, 2), clip(25, 40), clip(35, 40)}, 30.0, std::nullopt);
    ASSERT_EQ(segs.size(), 4u);
    EXPECT_EQ(segs[0], (CompositionSegment{0, 5, TimeRange{10, 20}}));
    EXPECT_DOUBLE_EQ(segs[0].speed(), 2.0);
    EXPECT_EQ(segs[1], (CompositionSegment{5, 5, TimeRange{25, 30}}));
    EXPECT_EQ(segs[2], (CompositionSegment{10, 10, std::nullopt}));
    EXPECT_EQ(segs[3], (CompositionSegment{20, 5, std::nullopt}));
}

// What a laid-out track shows at each output time: the camera picture of the preview and of
// the export is read at these source times. In empty time the last picture stays.
TEST(CompositionLayout, ATrackShowsTheSourceTimeItPlaysAndHoldsItsLastPictureInEmptyTime) {
    CompositionTrack track;
    // A 30 s camera under a 2× clip, a clip running past the camera's end and one beyond it.
    track.segments = layOutClipByClip({clip(10, 20, 2), clip(25, 40), clip(35, 40)}, 30.0, std::nullopt);
    const struct {
        double output;
        std::optional<double> source;
    } cases[] = {
        {-0.01, std::nullopt}, {0, 10.0}, {2.5, 15.0}, {5, 25.0}, {9.99, 29.99},
        {10, 30.0}, {15, 30.0}, {24.99, 30.0}, {25, 30.0}, {25.01, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto got = track.pictureTimeAt(c.output);
        ASSERT_EQ(got.has_value(), c.source.has_value()) << c.output;
        if (got) {
            EXPECT_NEAR(*got, *c.source, 1e-9) << c.output;
        }
    }
    // The track's end belongs to its last segment; before any picture and without a track
    // nothing is shown.
    track.segments = layOutClipByClip({clip(0, 4)}, 30.0, std::nullopt);
    EXPECT_NEAR(*track.pictureTimeAt(4), 4.0, 1e-9);
    track.segments = layOutClipByClip({clip(35, 40), clip(0, 4)}, 30.0, std::nullopt);
    EXPECT_FALSE(track.pictureTimeAt(2).has_value());
    EXPECT_NEAR(*track.pictureTimeAt(6), 1.0, 1e-9);
    EXPECT_FALSE(CompositionTrack{}.pictureTimeAt(0).has_value());
}

TEST(CompositionLayout, SoundAboveFourTimesIsSilentPictureIsKept) {
    const auto sound = layOutClipByClip({clip(0, 10, 5), clip(10, 20, 4)}, 60.0, 4.0);
    ASSERT_EQ(sound.size(), 2u);
    EXPECT_FALSE(sound[0].source.has_value());
    EXPECT_DOUBLE_EQ(sound[0].outputDuration, 2.0);
    ASSERT_TRUE(sound[1].source.has_value());
    EXPECT_DOUBLE_EQ(sound[1].outputDuration, 2.5);

    const auto picture = layOutClipByClip({clip(0, 10, 5)}, 60.0, std::nullopt);
    ASSERT_EQ(picture.size(), 1u);
    EXPECT_TRUE(picture[0].source.has_value());
}

TEST(CompositionLayout, ShortfallsOfAMillisecondOrLessAreNotPadded) {
    const auto small = layOutClipByClip({clip(0, 10)}, 9.9995, std::nullopt);
    EXPECT_EQ(small.size(), 1u);
    const auto larger = layOutClipByClip({clip(0, 10)}, 9.998, std::nullopt);
    ASSERT_EQ(larger.size(), 2u);
    EXPECT_NEAR(larger[1].outputDuration, 0.002, 1e-9);
    EXPECT_DOUBLE_EQ(larger[1].outputEnd(), 10.0);
}

TEST(CompositionLayout, MusicLoopsFromItsStartAndIsCutAtTheEnd) {
    const auto segs = layOutMusicLoop(60, 24);
    ASSERT_EQ(segs.size(), 3u);
    EXPECT_EQ(segs[0], (CompositionSegment{0, 24, TimeRange{0, 24}}));
    EXPECT_EQ(segs[1], (CompositionSegment{24, 24, TimeRange{0, 24}}));
    EXPECT_EQ(segs[2], (CompositionSegment{48, 12, TimeRange{0, 12}}));
    const auto once = layOutMusicLoop(0.5, 24);
    ASSERT_EQ(once.size(), 1u);
    EXPECT_DOUBLE_EQ(once[0].outputDuration, 0.5);
    EXPECT_TRUE(layOutMusicLoop(0, 24).empty());
}

TEST(CompositionMusic, SpeechSpansMergeWhenCloserThanHalfASecond) {
    EXPECT_EQ(mergedDuckSpans({{3, 5}, {5.3, 7}}), (std::vector<TimeRange>{{3, 7}}));
    EXPECT_EQ(mergedDuckSpans({{3, 5}, {5.6, 7}}), (std::vector<TimeRange>{{3, 5}, {5.6, 7}}));
    EXPECT_EQ(mergedDuckSpans({{3, 8}, {4, 5}}), (std::vector<TimeRange>{{3, 8}}));
}

TEST(CompositionMusic, DuckingRampsAndFadeShapeTheEnvelope) {
    const auto p = musicMixParameters(5, 0.8, true, mergedDuckSpans({{3, 5}, {5.3, 7}}), 60);
    EXPECT_EQ(p.trackID, 5);
    EXPECT_FALSE(p.timePitchAlgorithm.has_value());
    ASSERT_EQ(p.volumeRamps.size(), 3u);
    EXPECT_NEAR(p.volumeRamps[0].start, 2.8, 1e-9);
    EXPECT_NEAR(p.volumeRamps[1].start, 7.0, 1e-9);
    EXPECT_NEAR(p.volumeRamps[2].start, 59.0, 1e-9);
    // (time, expected gain): base, halfway down, ducked, halfway up, base, halfway faded, silent.
    const float base = 0.8f, duck = 0.2f;
    const std::vector<std::pair<double, float>> table = {
        {0.0, base}, {2.0, base}, {2.9, (base + duck) / 2}, {3.0, duck}, {6.0, duck},
        {7.1, (base + duck) / 2}, {7.2, base}, {30.0, base}, {59.5, base / 2}, {60.0, 0.0f}};
    for (const auto& [t, gain] : table) EXPECT_NEAR(p.volumeAt(t), gain, 1e-5) << "at " << t;
}

TEST(CompositionMusic, WithoutDuckingOnlyBaseAndFade) {
    const auto p = musicMixParameters(1, 0.5, false, {{3, 5}}, 10);
    ASSERT_EQ(p.volumeRamps.size(), 1u);
    EXPECT_NEAR(p.volumeAt(4), 0.5f, 1e-6);
    const auto shortOne = musicMixParameters(1, 0.5, true, {}, 0.5);
    EXPECT_TRUE(shortOne.volumeRamps.empty());
    // Speech from 0.1 s ramps down from 0 s.
    const auto early = musicMixParameters(1, 1.0, true, {{0.1, 2}}, 10);
    EXPECT_DOUBLE_EQ(early.volumeRamps[0].start, 0.0);
}

TEST(CompositionMusic, SpeechInTheLastSecondDoesNotCancelTheFade) {
    const auto p = musicMixParameters(1, 1.0, true, {{8.5, 9.5}}, 10);
    // Ducked by then, the fade starts from the ducked level instead of jumping back to base.
    EXPECT_NEAR(p.volumeAt(9.0), 0.25f, 1e-6);
    EXPECT_NEAR(p.volumeAt(9.5), 0.125f, 1e-6);
    EXPECT_NEAR(p.volumeAt(10.0), 0.0f, 1e-6);
}

TEST(CompositionVolume, ClipVolumePointsHoldUntilTheNext) {
    AudioMixInputParameters p;
    p.volumePoints = {{0, 0.4f}, {4, 0.8f}};
    EXPECT_FLOAT_EQ(p.volumeAt(0), 0.4f);
    EXPECT_FLOAT_EQ(p.volumeAt(3.999), 0.4f);
    EXPECT_FLOAT_EQ(p.volumeAt(4), 0.8f);
    EXPECT_FLOAT_EQ(AudioMixInputParameters{}.volumeAt(2), 1.0f);
}

}  // namespace
}  // namespace qm
