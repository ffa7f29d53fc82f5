#include "capture/screen_capturer.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>

#include "capture_test_support.hpp"
#include "core/capture/capture_error.hpp"
#include "support/manual_clock.hpp"
#include "support/wait.hpp"

namespace qm {
namespace {

using testing::ScratchFolder;

// Hands out the pictures a test pushes, one per grab; nothing changed otherwise.
class FakeFrames : public FrameSource {
public:
    void push(std::shared_ptr<PixelBuffer> picture) {
        std::lock_guard guard(lock_);
        pending_.push_back(std::move(picture));
    }
    std::shared_ptr<PixelBuffer> grabIfChanged() override {
        std::lock_guard guard(lock_);
        if (pending_.empty()) return nullptr;
        auto p = pending_.front();
        pending_.pop_front();
        return p;
    }
    void setFilter(const ContentFilter&) override {}

private:
    std::mutex lock_;
    std::deque<std::shared_ptr<PixelBuffer>> pending_;
};

// A capturer on a clock the test moves: each step of the clock is one round of the stream,
// so what is written at which time follows from the steps alone, however busy the machine.
struct Fixture {
    static constexpr std::int64_t frame = nanosPerSecond / 30;

    ScratchFolder folder;
    std::shared_ptr<testing::ManualClock> time = std::make_shared<testing::ManualClock>();
    std::shared_ptr<RecordingClock> clock = std::make_shared<RecordingClock>();
    std::shared_ptr<TrackWriter> writer =
        std::make_shared<TrackWriter>(folder / "screen.mov", TrackKind::video(64, 32, CaptureCodec::h264, 30, 400'000));
    FakeFrames* frames = nullptr;
    std::unique_ptr<ScreenCapturer> capturer;

    Fixture() {
        writer->start();
        auto source = std::make_unique<FakeFrames>();
        frames = source.get();
        capturer = std::make_unique<ScreenCapturer>(std::move(source), 30, CaptureResolution::Choice{64, 32},
                                                    writer, nullptr, clock, [](const std::string&, bool) {}, nullptr, time);
    }

    void startStream() {
        capturer->startStream();
        ASSERT_TRUE(time->waitForSleepers(1));
    }

    // A changed picture, grabbed in the stream's next round.
    void deliver(std::uint32_t rgb) {
        const auto before = capturer->statistics().delivered;
        frames->push(testing::solidPicture(64, 32, rgb >> 16, (rgb >> 8) & 0xff, rgb & 0xff));
        time->advance(frame);
        ASSERT_EQ(capturer->statistics().delivered, before + 1);
    }

    // Moves the clock on frame by frame for `seconds`, as a still screen's stream runs.
    void runFor(double seconds) {
        const HostTime until = time->now() + nanosFromSeconds(seconds);
        while (time->now() + frame <= until) time->advance(frame);
        time->advanceTo(until);
    }

    // Waits until the writer took `count` frames in all.
    void expectWritten(std::int64_t count) {
        EXPECT_TRUE(test::waitFor([&] { return writer->appendedCount() >= count; }))
            << writer->appendedCount() << " of " << count << " frames written";
        EXPECT_EQ(writer->appendedCount(), count);
    }

    double elapsed() const { return clock->elapsedAt(time->now()); }

    // Each written frame's time and red level.
    std::vector<std::pair<double, int>> written() {
        std::vector<std::pair<double, int>> result;
        VideoReader reader(folder / "screen.mov");
        while (auto f = reader.nextFrame()) result.emplace_back(f->time, f->pixels->pixel(32, 16)[2]);
        return result;
    }
};

TEST(ScreenCapturer, WritesNoHolesFromZeroThroughPausesToTheEnd) {
    Fixture f;
    f.startStream();
    f.deliver(0x200000);  // before begin: only kept
    f.deliver(0x400000);
    f.clock->startAt(f.time->now());
    f.capturer->begin();  // the newest one at exactly zero
    f.expectWritten(1);
    f.runFor(0.3 - 1.0 / 30);
    f.deliver(0x600000);  // at 0.3 s
    f.expectWritten(2);
    f.runFor(0.1);
    f.clock->pauseAt(f.time->now());
    f.deliver(0x800000);  // while paused: kept, not written
    f.runFor(0.2);
    const auto resumedAt = f.clock->resumeAt(f.time->now());
    ASSERT_TRUE(resumedAt);
    f.capturer->appendLatestFrame(*resumedAt);
    f.expectWritten(3);
    // A still screen: the newest frame again 0.9 s after the last one written, twice in 2 s.
    f.runFor(2.0);
    f.expectWritten(5);
    const double elapsed = f.elapsed();
    f.clock->stop();
    f.capturer->finish(nanosFromSeconds(elapsed));

    const auto frames = f.written();
    ASSERT_EQ(frames.size(), 6u);
    const double resumed = secondsFromNanos(*resumedAt);
    const double times[] = {0.0, 0.3, 0.4, 1.3, 2.2, 2.4};
    const int reds[] = {0x40, 0x60, 0x80, 0x80, 0x80, 0x80};
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_NEAR(frames[i].first, times[i], 1e-3) << "frame " << i;
        EXPECT_NEAR(frames[i].second, reds[i], 8) << "frame " << i;
    }
    EXPECT_NEAR(resumed, 0.4, 1e-3) << "the pause left no gap";
    EXPECT_NEAR(elapsed, 0.4 + 2.0, 1e-3);
}

// The repeat keeps the still screen's frames no more than 0.9 s apart, counted from the last
// frame written, whichever it was: a new picture puts the next repeat off.
TEST(ScreenCapturer, AStillScreensFrameComesAgainNineTenthsOfASecondAfterTheLastOne) {
    Fixture f;
    f.startStream();
    f.deliver(0x300000);
    f.clock->startAt(f.time->now());
    f.capturer->begin();
    f.runFor(0.5);
    f.deliver(0x500000);
    const double changedAt = f.elapsed();
    f.runFor(0.8);
    f.expectWritten(2);  // no repeat 0.8 s after the new picture
    f.runFor(0.2);
    f.expectWritten(3);
    f.clock->stop();
    f.capturer->finish(nanosFromSeconds(f.elapsed()));
    const auto frames = f.written();
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_NEAR(frames[2].first, changedAt + 0.9, 1e-3);
    EXPECT_NEAR(frames[2].second, 0x50, 8);
}

TEST(ScreenCapturer, WithoutAFrameAtTheStartTheFirstOneIsWrittenWhenItComes) {
    Fixture f;
    f.startStream();
    f.clock->startAt(f.time->now());
    f.capturer->begin();
    f.runFor(0.2);
    f.deliver(0xa00000);
    f.expectWritten(1);
    const double elapsed = f.elapsed();
    f.clock->stop();
    f.capturer->finish(nanosFromSeconds(elapsed));
    // A movie's track always starts at zero: the first frame is held from there, and keeps
    // its own time too.
    const auto frames = f.written();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].first, 0.0);
    EXPECT_NEAR(frames[0].second, 0xa0, 8);
    EXPECT_NEAR(frames[1].first, 0.2 + 1.0 / 30, 1e-3);
    EXPECT_NEAR(frames[1].second, 0xa0, 8);
}

// Where the desktop's screen sharing shows the program's own windows, the take begins with a
// picture the desktop drew after the countdown closed, not the one still showing its "1".
TEST(ScreenCapturer, TheFirstFrameIsOneDrawnAfterTheCountdownClosed) {
    Fixture f;
    f.startStream();
    f.deliver(0x300000);  // the countdown on screen
    const HostTime closed = f.time->now() + 1;
    std::atomic<std::int64_t> deliveredAtBegin{-1};
    std::atomic<bool> fresh{false};
    std::thread beginning([&] {
        fresh = f.capturer->waitForFrameSince(closed, std::chrono::seconds(30));
        deliveredAtBegin = f.capturer->statistics().delivered;
        f.clock->startAt(f.time->now());
        f.capturer->begin();
    });
    f.runFor(0.3);  // the stream runs on without a new picture: the beginning waits
    f.deliver(0xa00000);  // the screen without the countdown
    beginning.join();
    EXPECT_TRUE(fresh);
    EXPECT_EQ(deliveredAtBegin, 2);
    f.expectWritten(1);
    f.clock->stop();
    f.capturer->finish(nanosFromSeconds(f.elapsed()));
    const auto frames = f.written();
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames[0].first, 0.0);
    EXPECT_NEAR(frames[0].second, 0xa0, 8) << "the first frame still shows the countdown";
    for (const auto& [time, red] : frames) EXPECT_NEAR(red, 0xa0, 8) << "at " << time;
}

// A desktop that draws nothing new (a still screen where the countdown stood over nothing that
// changes) does not hold the take up beyond the limit; a stream that stopped answers at once.
TEST(ScreenCapturer, WaitingForAFreshFrameEndsAtItsLimitOrWithTheStream) {
    Fixture f;
    f.startStream();
    f.deliver(0x300000);
    EXPECT_TRUE(f.capturer->waitForFrameSince(f.time->now(), std::chrono::milliseconds(0)));
    EXPECT_FALSE(f.capturer->waitForFrameSince(f.time->now() + 1, std::chrono::milliseconds(20)));
    f.capturer->cancel();
    EXPECT_FALSE(f.capturer->waitForFrameSince(f.time->now() + 1, std::chrono::seconds(30)));
}

// A stream that falls behind (one round after two still seconds) or a take that ends before the
// stream's next round still gets every repeat, each at its own time: 0.9 s after the one before.
TEST(ScreenCapturer, RepeatsMissedByALateStreamAreWrittenAtTheirOwnTimes) {
    struct Case {
        const char* what;
        double streamRunsFor;  // one round at the end of it
        double endAt;
        std::vector<double> times;
    } cases[] = {
        {"the stream's one round late", 2.0, 2.0, {0.0, 0.9, 1.8, 2.0}},
        {"the end before the stream's round", 0.5, 2.0, {0.0, 0.9, 1.8, 2.0}},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.startStream();
        f.deliver(0x300000);
        f.clock->startAt(f.time->now());
        f.capturer->begin();
        f.time->advance(c.streamRunsFor);
        f.clock->stop();
        f.capturer->finish(nanosFromSeconds(c.endAt));
        const auto frames = f.written();
        ASSERT_EQ(frames.size(), c.times.size()) << c.what;
        for (std::size_t i = 0; i < frames.size(); ++i) EXPECT_NEAR(frames[i].first, c.times[i], 1e-3) << c.what << ", frame " << i;
    }
}

TEST(ScreenCapturer, FinishingAtTheLastFramesTimeAddsNothing) {
    Fixture f;
    f.startStream();
    f.deliver(0x300000);
    f.clock->startAt(f.time->now());
    f.capturer->begin();
    f.clock->stop();
    f.capturer->finish(0);
    EXPECT_EQ(f.written().size(), 1u);
}

TEST(ScreenCapturer, ALostStreamIsReportedOnceAndSaysWhetherScreenSharingEnded) {
    struct Lost : FrameSource {
        explicit Lost(CaptureError error) : error(std::move(error)) {}
        std::shared_ptr<PixelBuffer> grabIfChanged() override { throw error; }
        void setFilter(const ContentFilter&) override {}
        CaptureError error;
    };
    struct Case {
        CaptureError error;
        bool sharingStopped;
    };
    const Case cases[] = {
        {CaptureError::targetNotFound("That window"), false},
        {CaptureError::sharingStopped("Screen sharing stopped."), true},
    };
    for (const Case& c : cases) {
        ScratchFolder folder;
        auto writer =
            std::make_shared<TrackWriter>(folder / "screen.mov", TrackKind::video(64, 32, CaptureCodec::h264, 30, 400'000));
        std::atomic<int> calls = 0;
        std::string reason;
        bool sharing = !c.sharingStopped;
        ScreenCapturer capturer(std::make_unique<Lost>(c.error), 30, CaptureResolution::Choice{64, 32}, writer, nullptr,
                                std::make_shared<RecordingClock>(), [&](const std::string& r, bool stopped) {
                                    reason = r;
                                    sharing = stopped;
                                    ++calls;
                                });
        capturer.startStream();
        ASSERT_TRUE(test::waitFor([&] { return calls > 0; }));
        capturer.cancel();  // the stream's thread has ended: nothing more can come
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(reason, c.error.what());
        EXPECT_EQ(sharing, c.sharingStopped);
    }
}

TEST(ScreenSource, NoXServerMeansScreenRecordingIsNotPossibleHere) {
    const char* previous = std::getenv("DISPLAY");
    const std::string saved = previous ? previous : "";
    setenv("DISPLAY", ":9876", 1);
    try {
        openX11Screen();
        ADD_FAILURE() << "opened a display that does not exist";
    } catch (const CaptureError& e) {
        EXPECT_EQ(e.kind(), CaptureError::Kind::permissionDenied);
        EXPECT_NE(std::string(e.what()).find("X11 session"), std::string::npos);
    }
    if (previous) setenv("DISPLAY", saved.c_str(), 1); else unsetenv("DISPLAY");
}

}  // namespace
}  // namespace qm
