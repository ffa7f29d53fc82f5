#include "core/capture/recording_clock.hpp"

#include <gtest/gtest.h>

namespace qm {
namespace {

constexpr std::int64_t s = nanosPerSecond;

TEST(RecordingClock, GivesNothingBeforeTheStartOrBeforeTheStartTime) {
    RecordingClock clock;
    EXPECT_EQ(clock.elapsedAt(100 * s), 0.0);
    EXPECT_FALSE(clock.mediaTimeForHostTime(5 * s));
    clock.startAt(10 * s);
    EXPECT_FALSE(clock.mediaTimeForHostTime(10 * s - 1));
    EXPECT_EQ(clock.mediaTimeForHostTime(10 * s), 0);
    EXPECT_EQ(clock.elapsedAt(9 * s), 0.0) << "elapsed never reads negative";
}

TEST(RecordingClock, PauseAndResumeRecordThePauseAndCloseTheGap) {
    RecordingClock clock;
    clock.startAt(0);
    clock.pauseAt(10 * s);
    clock.pauseAt(11 * s);  // a second pause keeps the first moment
    EXPECT_FALSE(clock.mediaTimeForHostTime(9 * s)) << "a sample delivered while paused gets nothing";
    EXPECT_DOUBLE_EQ(clock.elapsedAt(12 * s), 10.0) << "elapsed is frozen while paused";
    const auto resumed = clock.resumeAt(13 * s);
    ASSERT_TRUE(resumed);
    EXPECT_EQ(*resumed, 10 * s);
    EXPECT_EQ(clock.mediaTimeForHostTime(14 * s), 11 * s);
    EXPECT_EQ(clock.mediaTimeForHostTime(12 * s), 9 * s) << "stamped inside the pause, delivered after it";
    ASSERT_EQ(clock.pauseRecords().size(), 1u);
    EXPECT_EQ(clock.pauseRecords()[0], (RecordingManifest::Pause{10.0, 3.0}));
    EXPECT_DOUBLE_EQ(clock.elapsedAt(20 * s), 17.0);
}

TEST(RecordingClock, CallsThatDoNotFitTheStateChangeNothing) {
    RecordingClock clock;
    clock.pauseAt(1 * s);  // before the start
    EXPECT_FALSE(clock.resumeAt(2 * s));
    clock.startAt(0);
    EXPECT_FALSE(clock.resumeAt(3 * s)) << "resume without a pause";
    EXPECT_TRUE(clock.pauseRecords().empty());
    EXPECT_EQ(clock.mediaTimeForHostTime(4 * s), 4 * s);
}

TEST(RecordingClock, StopEndsMediaTimesButNotElapsed) {
    RecordingClock clock;
    clock.startAt(0);
    clock.stop();
    EXPECT_FALSE(clock.mediaTimeForHostTime(1 * s));
    EXPECT_DOUBLE_EQ(clock.elapsedAt(5 * s), 5.0);
    clock.startAt(2 * s);  // a restart starts from scratch
    EXPECT_EQ(clock.mediaTimeForHostTime(3 * s), 1 * s);
}

TEST(RecordingClock, SeveralPausesAddUp) {
    RecordingClock clock;
    clock.startAt(0);
    clock.pauseAt(1 * s);
    clock.resumeAt(2 * s);
    clock.pauseAt(3 * s);
    EXPECT_EQ(clock.resumeAt(5 * s), 2 * s);
    const auto records = clock.pauseRecords();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1], (RecordingManifest::Pause{2.0, 2.0}));
    EXPECT_EQ(clock.mediaTimeForHostTime(6 * s), 3 * s);
}

}  // namespace
}  // namespace qm
