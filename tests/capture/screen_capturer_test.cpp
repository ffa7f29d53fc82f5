#include "capture/screen_capturer.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <deque>
#include <mutex>
#include <thread>

#include "capture_test_support.hpp"
#include "core/capture/capture_error.hpp"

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

struct Fixture {
    ScratchFolder folder;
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
                                                    writer, nullptr, clock, [](const std::string&, bool) {});
    }

    void deliver(std::uint32_t rgb) {
        const auto before = capturer->statistics().delivered;
        frames->push(testing::solidPicture(64, 32, rgb >> 16, (rgb >> 8) & 0xff, rgb & 0xff));
        while (capturer->statistics().delivered == before) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // let the capture queue take it
    }

    // Each written frame's time and red level.
    std::vector<std::pair<double, int>> written() {
        std::vector<std::pair<double, int>> result;
        VideoReader reader(folder / "screen.mov");
        while (auto f = reader.nextFrame()) result.emplace_back(f->time, f->pixels->pixel(32, 16)[2]);
        return result;
    }
};

void sleepSeconds(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }

TEST(ScreenCapturer, WritesNoHolesFromZeroThroughPausesToTheEnd) {
    Fixture f;
    f.capturer->startStream();
    f.deliver(0x200000);  // before begin: only kept
    f.deliver(0x400000);
    f.clock->startAt(hostClockNow());
    f.capturer->begin();  // the newest one at exactly zero
    sleepSeconds(0.3);
    f.deliver(0x600000);
    f.clock->pauseAt(hostClockNow());
    f.deliver(0x800000);  // while paused: kept, not written
    sleepSeconds(0.2);
    const auto resumedAt = f.clock->resumeAt(hostClockNow());
    ASSERT_TRUE(resumedAt);
    f.capturer->appendLatestFrame(*resumedAt);
    sleepSeconds(2.0);  // a still screen: the heartbeat repeats the newest frame
    const double elapsed = f.clock->elapsed();
    f.clock->stop();
    f.capturer->finish(nanosFromSeconds(elapsed));

    const auto frames = f.written();
    ASSERT_GE(frames.size(), 5u);
    EXPECT_EQ(frames[0].first, 0.0);
    EXPECT_NEAR(frames[0].second, 0x40, 8);
    EXPECT_NEAR(frames[1].second, 0x60, 8);
    EXPECT_NEAR(frames[1].first, 0.3, 0.1);
    EXPECT_NEAR(frames[2].second, 0x80, 8) << "the frame that came during the pause, at the resume point";
    EXPECT_NEAR(frames[2].first, secondsFromNanos(*resumedAt), 1e-3);
    for (std::size_t i = 2; i < frames.size(); ++i) EXPECT_NEAR(frames[i].second, 0x80, 8);
    EXPECT_NEAR(frames.back().first, elapsed, 1e-3) << "the last frame again at the end";
    EXPECT_NEAR(elapsed, 0.3 + 2.0, 0.2) << "the pause left no gap";
    // Timers slip on a busy machine; what matters is one repeat about a second on, not several.
    EXPECT_NEAR(frames[frames.size() - 2].first, frames[2].first + 1.3, 0.5) << "the heartbeat's repeat";
    for (std::size_t i = 1; i < frames.size(); ++i) EXPECT_GT(frames[i].first, frames[i - 1].first);
}

TEST(ScreenCapturer, WithoutAFrameAtTheStartTheFirstOneIsWrittenWhenItComes) {
    Fixture f;
    f.capturer->startStream();
    f.clock->startAt(hostClockNow());
    f.capturer->begin();
    sleepSeconds(0.2);
    f.deliver(0xa00000);
    const double elapsed = f.clock->elapsed();
    f.clock->stop();
    f.capturer->finish(nanosFromSeconds(elapsed));
    // A movie's track always starts at zero: the first frame is held from there, and keeps
    // its own time too.
    const auto frames = f.written();
    ASSERT_GE(frames.size(), 2u);
    EXPECT_EQ(frames[0].first, 0.0);
    EXPECT_NEAR(frames[0].second, 0xa0, 8);
    EXPECT_GT(frames[1].first, 0.1);
    EXPECT_NEAR(frames[1].second, 0xa0, 8);
}

TEST(ScreenCapturer, FinishingAtTheLastFramesTimeAddsNothing) {
    Fixture f;
    f.capturer->startStream();
    f.deliver(0x300000);
    f.clock->startAt(hostClockNow());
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
        for (int i = 0; i < 200 && calls == 0; ++i) sleepSeconds(0.005);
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
