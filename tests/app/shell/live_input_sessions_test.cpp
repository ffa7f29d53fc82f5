// The picker's microphone and camera over stand-in devices: lists, levels delivered through
// the main-thread queue, the preview pictures, and devices that are not there.
#include "app/shell/live_input_sessions.hpp"

#include <gtest/gtest.h>

#include <deque>

#include "capture/capture_sessions.hpp"
#include "live_input_fakes.hpp"
#include "support/manual_clock.hpp"
#include "support/wait.hpp"

namespace qm {
namespace {

using testing::FakeCameraSystem;
using testing::FakeMicServer;

std::string errorText(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

// The set with a microphone session whose level meter runs on `clock`.
CaptureDeviceSet withLevelClock(CaptureDeviceSet set, std::shared_ptr<CaptureClock> clock) {
    set.mic = std::make_shared<MicSession>(set.sound, std::move(clock));
    return set;
}

struct LiveInputsTest : ::testing::Test {
    std::shared_ptr<FakeMicServer> sound = std::make_shared<FakeMicServer>();
    std::shared_ptr<FakeCameraSystem> cameraSystem = std::make_shared<FakeCameraSystem>();
    std::shared_ptr<testing::ManualClock> levelClock = std::make_shared<testing::ManualClock>();
    CaptureDeviceSet set = withLevelClock(CaptureDeviceSet::make(sound, cameraSystem), levelClock);
    // The main thread's queue, run by hand.
    std::deque<std::function<void()>> mainQueue;
    std::mutex queueLock;
    LiveInputSessions inputs{[this]() -> const CaptureDeviceSet& { return set; },
                             [this](std::function<void()> work) {
                                 std::lock_guard guard(queueLock);
                                 mainQueue.push_back(std::move(work));
                             }};
    std::vector<float> levels;

    LiveInputsTest() {
        inputs.onLevel = [this](float level) { levels.push_back(level); };
    }
    void runMainQueue() {
        set.mic->drain();
        std::deque<std::function<void()>> work;
        {
            std::lock_guard guard(queueLock);
            work.swap(mainQueue);
        }
        for (auto& w : work) w();
    }
};

TEST_F(LiveInputsTest, ListsTheDevicesAndGrantsAccess) {
    EXPECT_EQ(inputs.microphones(), sound->mics);
    EXPECT_EQ(inputs.cameras(), cameraSystem->list);
    EXPECT_TRUE(inputs.requestMicrophoneAccess());
    EXPECT_TRUE(inputs.requestCameraAccess());
    EXPECT_FALSE(inputs.cameraRunning());
}

TEST_F(LiveInputsTest, TheLevelRisesWithTheSoundAndFallsToZeroAtOnceOnStop) {
    inputs.startMicrophone("usb-mic");
    EXPECT_EQ(sound->lastID, "usb-mic");
    sound->push(0.5f);
    EXPECT_TRUE(levels.empty()) << "levels reach the picker only through the main thread";
    runMainQueue();
    ASSERT_FALSE(levels.empty());
    EXPECT_GT(levels.back(), 0.3f);

    // A level measured just before the stop arrives after it: it must not light the meter
    // of a microphone that is off.
    levelClock->advance(nanosFromSeconds(0.04));  // the meter publishes some 30 times a second
    sound->push(0.5f, 9600);
    set.mic->drain();
    {
        std::lock_guard guard(queueLock);
        ASSERT_FALSE(mainQueue.empty()) << "a level is on its way";
    }
    inputs.stopMicrophone();
    ASSERT_EQ(levels.back(), 0.0f);
    const std::size_t atStop = levels.size();
    runMainQueue();
    for (std::size_t i = atStop; i < levels.size(); ++i) EXPECT_EQ(levels[i], 0.0f) << "level " << i << " after the stop";
    EXPECT_EQ(sound->last, nullptr) << "the stream is closed";
    EXPECT_EQ(sound->stoppedBeforeClosing, 1);
    EXPECT_EQ(sound->closedRunning, 0);
}

TEST_F(LiveInputsTest, DevicesThatAreNotThereAreRefusedWithAClearError) {
    EXPECT_EQ(errorText([&] { inputs.startMicrophone("unplugged"); }), "That microphone is no longer available.");
    EXPECT_EQ(errorText([&] { inputs.startCamera("/dev/video9"); }), "That camera is no longer available.");
    EXPECT_FALSE(inputs.cameraRunning());

    // Without a sound server there is no microphone to offer or start.
    CaptureDeviceSet silent = CaptureDeviceSet::make(nullptr, cameraSystem);
    LiveInputSessions noSound([&]() -> const CaptureDeviceSet& { return silent; }, [](std::function<void()>) {});
    EXPECT_TRUE(noSound.microphones().empty());
    EXPECT_EQ(errorText([&] { noSound.startMicrophone("usb-mic"); }), "That microphone is no longer available.");
    noSound.stopMicrophone();
}

TEST_F(LiveInputsTest, WatchersSeeTheRunningCameraUntilTheyStopWatching) {
    std::mutex lock;
    std::condition_variable arrived;
    int seen = 0;
    std::shared_ptr<const PixelBuffer> last;
    const int token = inputs.watch([&](std::shared_ptr<const PixelBuffer> picture) {
        std::lock_guard guard(lock);
        ++seen;
        last = std::move(picture);
        arrived.notify_all();
    });
    inputs.startCamera("/dev/video0");
    EXPECT_TRUE(inputs.cameraRunning());
    EXPECT_EQ(set.camera->deviceID(), "/dev/video0");
    {
        std::unique_lock guard(lock);
        ASSERT_TRUE(arrived.wait_for(guard, std::chrono::seconds(5), [&] { return seen >= 2; }));
        EXPECT_EQ(last->width, 320);
    }
    inputs.unwatch(token);
    int afterUnwatch;
    {
        std::lock_guard guard(lock);
        afterUnwatch = seen;
    }
    // Three more pictures from the camera, none of them for the watcher.
    const int sent = cameraSystem->last.load()->delivered.load();
    ASSERT_TRUE(test::waitFor([&] { return cameraSystem->last.load()->delivered.load() >= sent + 3; }));
    {
        std::lock_guard guard(lock);
        EXPECT_EQ(seen, afterUnwatch);
    }
    inputs.stopCamera();
    EXPECT_FALSE(inputs.cameraRunning());
    EXPECT_EQ(cameraSystem->opened.load(), 1);
}

// A 1920 × 1080 camera picture reaches the bubble at 640 × 360, each pixel the mean of its
// 3 × 3 block; one that fits passes untouched.
TEST(PreviewPicture, ShrinksByAWholeFactorAveragingEachBlock) {
    auto big = std::make_shared<PixelBuffer>(1920, 1080);
    for (int y = 0; y < 1080; ++y)
        for (int x = 0; x < 1920; ++x) {
            std::uint8_t* p = big->row(y) + x * 4;
            p[0] = x % 3 == 0 ? 255 : 0;  // blue in one column of three: a third of each block
            p[1] = static_cast<std::uint8_t>(y / 3 % 256);
            p[2] = 90;
            p[3] = 255;
        }
    const auto small = previewPicture(big, 800);
    ASSERT_EQ(small->width, 640);
    ASSERT_EQ(small->height, 360);
    const std::uint8_t* p = small->bytes.data() + small->bytesPerRow * 100 + 7 * 4;
    EXPECT_EQ(p[0], 85);
    EXPECT_EQ(p[1], 100);
    EXPECT_EQ(p[2], 90);
    EXPECT_EQ(p[3], 255);
    auto fits = std::make_shared<PixelBuffer>(800, 600);
    EXPECT_EQ(previewPicture(fits, 800), fits);
}

}  // namespace
}  // namespace qm
