#include "core/editing/dead_time.hpp"

#include <gtest/gtest.h>

#include "core/model/project.hpp"
#include "core/package/key_log.hpp"

namespace qm {
namespace {

CursorEvent move(double t, float x, float y) {
    CursorEvent e;
    e.t = t;
    e.x = x;
    e.y = y;
    e.kind = CursorEvent::Kind::move;
    return e;
}

CursorEvent press(double t, CursorEvent::Kind kind = CursorEvent::Kind::down) {
    CursorEvent e;
    e.t = t;
    e.kind = kind;
    return e;
}

std::vector<TimeRange> idle(const DeadTimeDetector::Input& input, double minimum = 1, double keep = 0.5,
                            double resolution = 0.25) {
    return DeadTimeDetector::idleRanges(input, minimum, keep, resolution);
}

TEST(DeadTime, QuietRecordingIsOneIdleRangeInsideTheMargins) {
    EXPECT_EQ(idle({.duration = 10}), (std::vector<TimeRange>{{0.25, 9.75}}));
}

TEST(DeadTime, ButtonPressSplitsTheIdleTime) {
    // The press marks 4.8...5.4, that is cells 19 to 22.
    for (auto kind : {CursorEvent::Kind::down, CursorEvent::Kind::up, CursorEvent::Kind::scroll}) {
        const auto ranges = idle({.duration = 10, .cursorEvents = {press(5.0, kind)}});
        EXPECT_EQ(ranges, (std::vector<TimeRange>{{0.25, 4.5}, {6.0, 9.75}}));
    }
    KeyEvent key;
    key.t = 5.0;
    key.key = "a";
    EXPECT_EQ(idle({.duration = 10, .keyEvents = {key}}), (std::vector<TimeRange>{{0.25, 4.5}, {6.0, 9.75}}));
}

TEST(DeadTime, SmallMovesNeverCountAndLargerOnesMarkFromTheReference) {
    const auto drift = idle({.duration = 10, .cursorEvents = {move(2.0, 0.5f, 0.5f), move(2.5, 0.501f, 0.5f)}});
    EXPECT_EQ(drift, (std::vector<TimeRange>{{0.25, 9.75}}));

    // The third move is 0.01 from the second: [2.5, 3.15] marks cells 10 to 13.
    const auto moved = idle({.duration = 10,
                             .cursorEvents = {move(2.0, 0.5f, 0.5f), move(2.5, 0.501f, 0.5f),
                                              move(3.0, 0.511f, 0.5f)}});
    EXPECT_EQ(moved, (std::vector<TimeRange>{{0.25, 2.25}, {3.75, 9.75}}));

    // A press between moves does not reset the move reference.
    const auto withPress = idle({.duration = 10,
                                 .cursorEvents = {move(2.0, 0.5f, 0.5f), press(6.0), move(8.0, 0.6f, 0.5f)}},
                                1, 0, 0.25);
    EXPECT_EQ(withPress, (std::vector<TimeRange>{{0, 2.0}, {8.5, 10}}));
}

TEST(DeadTime, SpeechAndScreenActivityMarkTheirRanges) {
    const auto ranges = idle({.duration = 10, .speech = {{1.1, 2.9}}, .screenActivity = {{6.0, 7.0}}}, 1, 0, 0.25);
    // Speech covers cells 4 to 12 (1.0...3.25), activity cells 24 to 28 (6.0...7.25).
    EXPECT_EQ(ranges, (std::vector<TimeRange>{{0, 1.0}, {3.25, 6.0}, {7.25, 10}}));
}

TEST(DeadTime, KeyPressBeforeZeroStartsAtTheFirstCell) {
    KeyEvent key;
    key.t = 0.1;
    const auto ranges = idle({.duration = 10, .keyEvents = {key}}, 1, 0, 0.25);
    EXPECT_EQ(ranges, (std::vector<TimeRange>{{0.75, 10}}));
}

TEST(DeadTime, MinimumIsInclusiveAndKeepCanReverseARange) {
    // Active cells 0 to 1 and 6 to 8 leave the idle run of cells 2 to 5: exactly 1 s.
    const DeadTimeDetector::Input input{.duration = 2, .speech = {{0, 0.2}, {1.5, 2}}};
    EXPECT_EQ(idle(input, 1.0, 0, 0.25), (std::vector<TimeRange>{{0.5, 1.5}}));
    EXPECT_TRUE(idle(input, 1.01, 0, 0.25).empty());
    EXPECT_EQ(idle(input, 1.0, 1.5, 0.25), (std::vector<TimeRange>{{1.25, 0.75}}));
}

TEST(DeadTime, DegenerateInputGivesNothing) {
    EXPECT_TRUE(idle({.duration = 0}).empty());
    EXPECT_TRUE(idle({.duration = -3}).empty());
    EXPECT_TRUE(idle({.duration = std::numeric_limits<double>::quiet_NaN()}).empty());
    EXPECT_TRUE(idle({.duration = std::numeric_limits<double>::infinity()}).empty());
    EXPECT_TRUE(idle({.duration = 10}, 1, 0.5, 0).empty());
    EXPECT_TRUE(idle({.duration = 1e300}, 1, 0.5, 0.1).empty());
    // Events with times the grid cannot hold are ignored rather than marking arbitrary cells.
    const auto odd = idle({.duration = 10, .cursorEvents = {press(std::numeric_limits<double>::quiet_NaN()),
                                                            press(1e300), press(-1e300)}});
    EXPECT_EQ(odd, (std::vector<TimeRange>{{0.25, 9.75}}));
}

TEST(TightenMode, EqualityComparesTheSpeedOfSpeedUpOnly) {
    EXPECT_EQ(TightenMode::cut(), TightenMode::cut());
    EXPECT_EQ(TightenMode::speedUp(4), TightenMode::speedUp(4));
    EXPECT_NE(TightenMode::speedUp(4), TightenMode::speedUp(2));
    EXPECT_NE(TightenMode::speedUp(1), TightenMode::cut());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_NE(TightenMode::speedUp(nan), TightenMode::speedUp(nan));
}

TEST(Tighten, CutRemovesTheRangesUnlessNothingWouldRemain) {
    Project p("Tighten", 20);
    p.tighten({{2, 4}, {10, 12}}, TightenMode::cut());
    ASSERT_EQ(p.clips.size(), 3u);
    EXPECT_EQ(p.clips[1].sourceStart, 4);
    EXPECT_EQ(p.clips[2].sourceStart, 12);

    Project whole("Tighten", 10);
    const Project before = whole;
    whole.tighten({{0, 10}}, TightenMode::cut());
    EXPECT_EQ(whole, before);
}

TEST(Tighten, SpeedUpGivesEachRangeItsOwnClip) {
    Project p("Tighten", 20);
    p.tighten({{2, 4}, {10, 12}}, TightenMode::speedUp(4));
    const struct {
        double start, end, speed;
    } expected[] = {{0, 2, 1}, {2, 4, 4}, {4, 10, 1}, {10, 12, 4}, {12, 20, 1}};
    ASSERT_EQ(p.clips.size(), std::size(expected));
    for (std::size_t i = 0; i < p.clips.size(); ++i) {
        EXPECT_EQ(p.clips[i].sourceStart, expected[i].start) << i;
        EXPECT_EQ(p.clips[i].sourceEnd, expected[i].end) << i;
        EXPECT_EQ(p.clips[i].speed, expected[i].speed) << i;
        EXPECT_FALSE(p.clips[i].isTypingSpeedup);
    }
    // A reversed range, as a large margin can give, changes nothing.
    Project reversed("Tighten", 20);
    const Project before = reversed;
    reversed.tighten({{6, 5}}, TightenMode::speedUp(4));
    reversed.tighten({{6, 5}}, TightenMode::cut());
    EXPECT_EQ(reversed, before);
}

}  // namespace
}  // namespace qm
