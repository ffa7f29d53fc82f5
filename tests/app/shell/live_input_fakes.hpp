#pragma once
// Stand-ins for the sound server and the cameras: microphones whose blocks a test pushes by
// hand, and cameras that paint a test picture 30 times a second on their own thread.
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

#include "core/capture/capture_error.hpp"
#include "platform/audio/sound_server.hpp"
#include "platform/camera/camera_source.hpp"

namespace qm::testing {

struct FakeMicServer;

// A stream tells its server when it is stopped and when it is closed, since the session that
// holds it may destroy it right after the stop.
struct FakeMicStream : AudioStream {
    explicit FakeMicStream(FakeMicServer& owner) : server(owner) {}
    ~FakeMicStream() override;
    void stop() override;
    bool hasEnded() const override { return false; }
    std::int64_t framesDelivered() const override { return 0; }

    FakeMicServer& server;
    AudioBlockHandler handler;
    bool stopped = false;
};

struct FakeMicServer : SoundServer {
    std::vector<CaptureDeviceInfo> mics = {{"desk-mic", "Desk Microphone"}, {"usb-mic", "USB Microphone"}};
    FakeMicStream* last = nullptr;  // the stream opened last, while it is open
    std::string lastID;
    int stoppedBeforeClosing = 0;  // streams closed after their stop
    int closedRunning = 0;         // streams closed without a stop

    std::vector<CaptureDeviceInfo> microphones() override { return mics; }
    std::unique_ptr<AudioStream> recordSystem(int, AudioBlockHandler) override { return nullptr; }
    std::unique_ptr<AudioStream> recordInput(const std::string& id, int, AudioBlockHandler h) override {
        for (const auto& m : mics)
            if (m.id == id) {
                auto s = std::make_unique<FakeMicStream>(*this);
                s->handler = std::move(h);
                last = s.get();
                lastID = id;
                return s;
            }
        throw CaptureError::targetNotFound("That microphone");
    }
    std::vector<ApplicationStream> applicationStreams() override { return {}; }
    std::unique_ptr<AudioStream> recordApplicationStream(std::uint32_t, int, AudioBlockHandler) override {
        throw std::runtime_error("That application's sound stream has ended.");
    }
    void onApplicationStreamsChanged(std::function<void()>) override {}

    // A block of a sine tone of the given amplitude on the running microphone.
    void push(float amplitude, int frames = 4800) {
        std::vector<float> block(static_cast<std::size_t>(frames));
        for (int i = 0; i < frames; ++i) block[static_cast<std::size_t>(i)] = amplitude * std::sin(i * 0.0576f);
        last->handler(block, 1, hostClockNow());
    }
};

inline void FakeMicStream::stop() { stopped = true; }

inline FakeMicStream::~FakeMicStream() {
    ++(stopped ? server.stoppedBeforeClosing : server.closedRunning);
    if (server.last == this) server.last = nullptr;
}

// A camera test card: colour bars over the top half, a grey ramp under them and a white
// disc that moves with the frame count.
inline std::shared_ptr<PixelBuffer> cameraTestCard(int width, int height, int frame) {
    auto picture = std::make_shared<PixelBuffer>(width, height);
    static const std::uint8_t bars[7][3] = {{235, 235, 235}, {235, 235, 16}, {16, 235, 235}, {16, 235, 16},
                                            {235, 16, 235}, {235, 16, 16},  {16, 16, 235}};
    const int cx = width / 2 + static_cast<int>(std::lround(width / 5.0 * std::sin(frame / 15.0)));
    const int cy = height * 3 / 4, r = height / 8;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = picture->row(y);
        for (int x = 0; x < width; ++x) {
            std::uint8_t rgb[3];
            if (y < height / 2) {
                const auto* bar = bars[std::min(6, x * 7 / width)];
                std::copy(bar, bar + 3, rgb);
            } else {
                const auto v = static_cast<std::uint8_t>(x * 255 / std::max(1, width - 1));
                rgb[0] = rgb[1] = rgb[2] = v;
            }
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) < r * r) rgb[0] = rgb[1] = rgb[2] = 255;
            row[x * 4] = rgb[2];
            row[x * 4 + 1] = rgb[1];
            row[x * 4 + 2] = rgb[0];
            row[x * 4 + 3] = 255;
        }
    }
    return picture;
}

struct FakeRunningCamera : RunningCamera {
    explicit FakeRunningCamera(CameraFrameHandler h) : handler(std::move(h)) {
        thread = std::thread([this] {
            for (int frame = 0; running; ++frame) {
                handler(cameraTestCard(320, 240, frame), hostClockNow());
                ++delivered;
                std::this_thread::sleep_for(std::chrono::milliseconds(33));  // the camera's own pace
            }
        });
    }
    ~FakeRunningCamera() override { stop(); }
    void stop() override {
        running = false;
        if (thread.joinable()) thread.join();
    }
    int width() const override { return 320; }
    int height() const override { return 240; }

    CameraFrameHandler handler;
    std::atomic<int> delivered{0};  // pictures handed to the handler
    std::atomic<bool> running{true};
    std::thread thread;
};

struct FakeCameraSystem : CameraSystem {
    std::vector<CaptureDeviceInfo> list = {{"/dev/video0", "Test Card Camera"}, {"/dev/video2", "Second Camera"}};
    std::atomic<int> opened{0};
    std::atomic<FakeRunningCamera*> last{nullptr};  // the camera opened last, while it runs
    std::vector<CaptureDeviceInfo> cameras() override { return list; }
    std::unique_ptr<RunningCamera> open(const std::string& id, int, CameraFrameHandler h) override {
        bool known = false;
        for (const auto& c : list) known = known || c.id == id;
        if (!known) throw CaptureError::targetNotFound("That camera");
        ++opened;
        auto camera = std::make_unique<FakeRunningCamera>(std::move(h));
        last = camera.get();
        return camera;
    }
};

}  // namespace qm::testing
