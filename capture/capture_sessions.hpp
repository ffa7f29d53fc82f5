#pragma once
// The long-lived microphone and camera sessions. The application starts them when the user
// picks a device (for the level meter and the camera preview); a take reuses a running
// session or starts it, installs a sample handler that stamps each sample through the
// recording clock, and at its end clears the handler and drains the session's queue.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "capture/capture_sample.hpp"
#include "capture/serial_queue.hpp"
#include "core/capture/capture_clock.hpp"
#include "core/capture/locked.hpp"
#include "core/capture/mic_level.hpp"
#include "core/capture/recording_clock.hpp"
#include "platform/audio/sound_server.hpp"
#include "platform/camera/camera_source.hpp"

namespace qm {

using SampleHandler = std::function<void(const CaptureSample& sample, HostTime host)>;

class MicSession {
public:
    // `levelClock` times the level's publication (the host clock when null).
    explicit MicSession(std::shared_ptr<SoundServer> server, std::shared_ptr<CaptureClock> levelClock = nullptr);
    ~MicSession();
    MicSession(const MicSession&) = delete;
    MicSession& operator=(const MicSession&) = delete;

    // Stops, then records the microphone (mono, 48 kHz). Throws CaptureError targetNotFound
    // "That microphone"; the session is then stopped.
    void start(const std::string& deviceID);
    // Stops recording and reports a level of 0 at once, on the calling thread.
    void stop();
    bool isRunning() const { return stream_ != nullptr; }
    // The running microphone's identifier; empty when stopped.
    const std::string& deviceID() const { return deviceID_; }
    const std::string& deviceName() const { return deviceName_; }
    // Sample frames the running microphone has delivered.
    std::int64_t framesDelivered() const { return stream_ ? stream_->framesDelivered() : 0; }

    void setHandler(SampleHandler handler) { handler_.set(std::move(handler)); }
    // Receives the published level (0 to 1), at most about 30 times a second, on the
    // session's queue (and 0 from stop()).
    void setOnLevel(std::function<void(float)> onLevel) { onLevel_.set(std::move(onLevel)); }
    // Waits until every sample delivered so far has been handled.
    void drain() { queue_.drain(); }

private:
    void deliver(std::shared_ptr<const std::vector<float>> samples, HostTime host);

    std::shared_ptr<SoundServer> server_;
    std::shared_ptr<CaptureClock> levelClock_;
    SerialQueue queue_{"capture.mic"};
    std::unique_ptr<AudioStream> stream_;
    Locked<SampleHandler> handler_;
    Locked<std::function<void(float)>> onLevel_;
    MicLevelMeter meter_;  // only on queue_
    std::string deviceID_;
    std::string deviceName_;
};

class CameraSession {
public:
    static constexpr int defaultPreferredWidth = 1920;

    explicit CameraSession(std::shared_ptr<CameraSystem> cameras);
    ~CameraSession();
    CameraSession(const CameraSession&) = delete;
    CameraSession& operator=(const CameraSession&) = delete;

    // Stops, then starts the camera. Throws CaptureError targetNotFound "That camera"; the
    // previous camera then stays stopped.
    void start(const std::string& deviceID);
    void stop();
    bool isRunning() const { return camera_ != nullptr; }
    // The running camera's identifier; empty when stopped.
    const std::string& deviceID() const { return deviceID_; }
    // The picture width the format choice aims at (1920 unless changed); used at the next start.
    int preferredWidth() const { return preferredWidth_; }
    void setPreferredWidth(int width) { preferredWidth_ = width; }
    // Applies the format choice of start() to a camera without starting it and answers the
    // format the camera then has; none when the camera is not there or cannot say.
    std::optional<ActiveCameraFormat> configureFormat(const std::string& deviceID);
    const std::string& deviceName() const { return deviceName_; }
    // The picture size of the running camera (1280 × 720 until the first start).
    int width() const { return width_; }
    int height() const { return height_; }

    void setHandler(SampleHandler handler) { handler_.set(std::move(handler)); }
    // Receives every picture of the running camera, late ones included, on the camera's own
    // thread, whether or not a take records it: the preview of the camera bubble.
    void setPreview(std::function<void(std::shared_ptr<const PixelBuffer>)> preview) { preview_.set(std::move(preview)); }
    void drain() { queue_.drain(); }

    // Frames that arrived while the queue still held an earlier one (discarded late).
    std::int64_t lateFrames() const { return late_.load(); }

private:
    std::shared_ptr<CameraSystem> cameras_;
    SerialQueue queue_{"capture.camera"};
    std::unique_ptr<RunningCamera> camera_;
    Locked<SampleHandler> handler_;
    Locked<std::function<void(std::shared_ptr<const PixelBuffer>)>> preview_;
    std::string deviceID_;
    std::string deviceName_;
    int width_ = 1280;
    int height_ = 720;
    int preferredWidth_ = defaultPreferredWidth;
    std::atomic<std::int64_t> late_{0};
};

}  // namespace qm
