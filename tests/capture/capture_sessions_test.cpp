#include "capture/capture_sessions.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "capture/app_audio_capturer.hpp"
#include "capture/device_capturer.hpp"
#include "capture/track_writer.hpp"
#include "capture_test_support.hpp"
#include "core/capture/capture_error.hpp"

namespace qm {
namespace {

using testing::ScratchFolder;

std::string errorText(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

struct FakeAudioStream : AudioStream {
    AudioBlockHandler handler;
    bool stopped = false;
    void stop() override { stopped = true; }
    bool hasEnded() const override { return false; }
    std::int64_t framesDelivered() const override { return 0; }
};

struct FakeSoundServer : SoundServer {
    std::vector<CaptureDeviceInfo> mics = {{"usb-mic", "USB Microphone"}};
    FakeAudioStream* last = nullptr;

    std::vector<CaptureDeviceInfo> microphones() override { return mics; }
    std::unique_ptr<AudioStream> recordSystem(int, AudioBlockHandler h) override { return make(std::move(h)); }
    std::unique_ptr<AudioStream> recordInput(const std::string& id, int, AudioBlockHandler h) override {
        for (const auto& m : mics)
            if (m.id == id) return make(std::move(h));
        throw CaptureError::targetNotFound("That microphone");
    }
    std::vector<ApplicationStream> applicationStreams() override { return {}; }
    std::unique_ptr<AudioStream> recordApplicationStream(std::uint32_t, int, AudioBlockHandler h) override {
        return make(std::move(h));
    }
    void onApplicationStreamsChanged(std::function<void()>) override {}

    std::unique_ptr<AudioStream> make(AudioBlockHandler h) {
        auto s = std::make_unique<FakeAudioStream>();
        s->handler = std::move(h);
        last = s.get();
        return s;
    }
};

TEST(MicSession, StampsSamplesThroughTheClockAndKeepsTheLevelGoing) {
    ScratchFolder folder;
    auto server = std::make_shared<FakeSoundServer>();
    MicSession mic(server);
    std::vector<float> levels;
    std::mutex levelLock;
    mic.setOnLevel([&](float v) {
        std::lock_guard guard(levelLock);
        levels.push_back(v);
    });
    EXPECT_EQ(errorText([&] { mic.start("gone"); }), "That microphone is no longer available.");
    EXPECT_FALSE(mic.isRunning());
    mic.start("usb-mic");
    EXPECT_EQ(mic.deviceName(), "USB Microphone");

    // Without a handler a block is dropped, but the level still moves.
    const auto block = testing::tone(440, 4800, 1);
    server->last->handler(block, 1, 0);
    mic.drain();

    auto clock = std::make_shared<RecordingClock>();
    auto writer = std::make_shared<TrackWriter>(folder / "mic.mov", TrackKind::audio(1));
    writer->start();
    mic.setHandler(writeSampleAtClockTime(clock, writer));
    const HostTime start = 50 * nanosPerSecond;
    server->last->handler(block, 1, start - nanosPerSecond);  // before the take: dropped
    clock->startAt(start);
    for (int i = 0; i < 10; ++i)
        server->last->handler(testing::tone(440, 4800, 1, i * 4800), 1, start + i * nanosPerSecond / 10);
    mic.drain();
    mic.setHandler({});
    clock->stop();
    ASSERT_TRUE(writer->finish());
    EXPECT_EQ(writer->appendedCount(), 10);
    const auto samples = testing::readMono(folder / "mic.mov");
    EXPECT_NEAR(static_cast<double>(samples.size()), 48000, 1100);
    EXPECT_NEAR(testing::dominantFrequency(samples), 440, 3);

    {
        std::lock_guard guard(levelLock);
        // Each start stops first (publishing 0); the first buffer then publishes at once,
        // with no take recording: a -9 dBFS tone moves the level from -80 to about -30 dB.
        ASSERT_GE(levels.size(), 3u);
        EXPECT_EQ(levels[0], 0.0f);
        EXPECT_EQ(levels[1], 0.0f);
        EXPECT_NEAR(levels[2], 0.495f, 0.01f);
    }
    mic.stop();
    std::lock_guard guard(levelLock);
    EXPECT_EQ(levels.back(), 0.0f) << "stopping publishes 0";
    EXPECT_FALSE(mic.isRunning());
}

struct FakeCamera : RunningCamera {
    CameraFrameHandler handler;
    bool* stopped;
    FakeCamera(CameraFrameHandler h, bool* s) : handler(std::move(h)), stopped(s) {}
    void stop() override { *stopped = true; }
    int width() const override { return 160; }
    int height() const override { return 120; }
};

struct FakeCameras : CameraSystem {
    std::vector<CaptureDeviceInfo> list = {{"cam-a", "Desk Camera"}, {"cam-b", "Other Camera"}};
    FakeCamera* last = nullptr;
    bool stopped = false;
    std::vector<CaptureDeviceInfo> cameras() override { return list; }
    std::unique_ptr<RunningCamera> open(const std::string&, int, CameraFrameHandler h) override {
        stopped = false;
        auto c = std::make_unique<FakeCamera>(std::move(h), &stopped);
        last = c.get();
        return c;
    }
};

TEST(CameraSession, RecordsTheFakeCameraAndRefusesAMissingOne) {
    ScratchFolder folder;
    auto cameras = std::make_shared<FakeCameras>();
    CameraSession session(cameras);
    EXPECT_EQ(session.width(), 1280);
    session.start("cam-a");
    EXPECT_EQ(session.deviceName(), "Desk Camera");
    EXPECT_EQ(session.width(), 160);

    auto clock = std::make_shared<RecordingClock>();
    auto writer = std::make_shared<TrackWriter>(folder / "camera.mov", TrackKind::video(160, 120, CaptureCodec::h264, 30, 500'000));
    writer->start();
    session.setHandler(writeSampleAtClockTime(clock, writer));
    clock->startAt(0);
    for (int i = 0; i < 15; ++i) {
        cameras->last->handler(testing::solidPicture(160, 120, 0, static_cast<std::uint8_t>(i * 16), 200), i * nanosPerSecond / 30);
        session.drain();
        while (writer->appendedCount() < i + 1 && writer->droppedCount() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    session.setHandler({});
    session.drain();
    clock->stop();
    ASSERT_TRUE(writer->finish());
    const auto times = testing::readableFrameTimes(folder / "camera.mov");
    ASSERT_EQ(times.size(), 15u);
    EXPECT_NEAR(times.back(), 14 / 30.0, 1e-3);

    cameras->list.pop_back();
    EXPECT_EQ(errorText([&] { session.start("cam-b"); }), "That camera is no longer available.");
    EXPECT_TRUE(cameras->stopped) << "the previous camera stays stopped";
    EXPECT_FALSE(session.isRunning());
}

TEST(CameraSession, TheRealCameraLayerRefusesCleanlyWithoutADevice) {
    auto cameras = std::shared_ptr<CameraSystem>(openV4L2Cameras());
    const auto list = cameras->cameras();
    if (!list.empty()) GTEST_SKIP() << "this machine has a camera";
    CameraSession session(cameras);
    EXPECT_EQ(errorText([&] { session.start("/dev/video0"); }), "That camera is no longer available.");
    EXPECT_EQ(errorText([&] { cameras->open("/dev/video0", 1920, {}); }), "That camera is no longer available.");
}

TEST(DeviceCapture, LinuxOffersNoConnectedDevices) {
    EXPECT_TRUE(externalCaptureDevices().empty());
    EXPECT_EQ(errorText([] { DeviceCapturer capturer("00008110-000A"); }), "That device is no longer available.");
}

TEST(AppAudioCapturer, MatchesByProgramNameOrApplicationID) {
    const std::set<std::string> chosen = {"firefox", "org.gnome.Rhythmbox3"};
    struct Case {
        ApplicationStream stream;
        bool expected;
    };
    const Case cases[] = {
        {{1, "firefox", "", "Firefox", 10}, true},
        {{2, "rhythmbox", "org.gnome.Rhythmbox3", "Rhythmbox", 11}, true},
        {{3, "Firefox", "", "Firefox", 12}, false},  // names are compared exactly
        {{4, "", "", "", 13}, false},
        {{5, "mpv", "", "mpv", 14}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(AppAudioCapturer::matches(c.stream, chosen), c.expected) << c.stream.index;
}

}  // namespace
}  // namespace qm
