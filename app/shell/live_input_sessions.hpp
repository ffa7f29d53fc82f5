#pragma once
// The microphone and camera of this computer for the picker and the takes: the device lists,
// the microphone's level for the picker's meter, and the running camera's pictures for the
// camera bubble. The sessions are the same ones a take records from, so the preview and the
// recording share one open of each device.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/controls/camera_bubble.hpp"
#include "app/controls/recording_services.hpp"

namespace qm {

class CameraSession;
class CameraSystem;
class MicSession;
class SoundServer;

// The sound server and cameras with the one microphone session and the one camera session
// that read them. `sound` is null when no sound server could be reached.
struct CaptureDeviceSet {
    std::shared_ptr<SoundServer> sound;
    std::shared_ptr<CameraSystem> cameras;
    std::shared_ptr<MicSession> mic;
    std::shared_ptr<CameraSession> camera;

    static CaptureDeviceSet make(std::shared_ptr<SoundServer> sound, std::shared_ptr<CameraSystem> cameras);
};

// A camera picture made small enough for the bubble: shrunk by the smallest whole factor
// that brings its longer side to `longestSide` or under, each pixel the mean of the block it
// covers. A picture that already fits is handed back as it is.
std::shared_ptr<const PixelBuffer> previewPicture(std::shared_ptr<const PixelBuffer> picture, int longestSide);

// This computer's sound server and cameras, connected on first use and shared by the picker's
// preview and every take of the run.
const CaptureDeviceSet& runCaptureDevices();

class LiveInputSessions : public InputSessions, public CameraPreviewFeed {
public:
    // The bubble is at most 400 points wide; twice that covers a screen at scale 2.
    static constexpr int previewSide = 800;

    using DeviceSource = std::function<const CaptureDeviceSet&()>;
    // Runs work on the main thread later.
    using MainThreadPost = std::function<void(std::function<void()>)>;

    // The devices are asked for on first use; by default this computer's, with the levels
    // delivered through the Qt application's event loop.
    explicit LiveInputSessions(DeviceSource devices = runCaptureDevices, MainThreadPost post = {});
    ~LiveInputSessions() override;
    LiveInputSessions(const LiveInputSessions&) = delete;
    LiveInputSessions& operator=(const LiveInputSessions&) = delete;

    std::vector<CaptureDeviceInfo> microphones() override;
    std::vector<CaptureDeviceInfo> cameras() override;
    bool requestMicrophoneAccess() override;
    bool requestCameraAccess() override;
    // Throw CaptureError targetNotFound ("That microphone", "That camera") for a device that
    // is not there or does not open.
    void startMicrophone(const std::string& deviceID) override;
    // Stops, and reports a level of 0 at once.
    void stopMicrophone() override;
    void startCamera(const std::string& deviceID) override;
    void stopCamera() override;
    bool cameraRunning() const override;

    int watch(Watcher watcher) override;
    void unwatch(int token) override;

private:
    const CaptureDeviceSet& devices();

    // Shared with the callbacks the sessions hold, which may outlive this object briefly.
    struct Watchers {
        std::mutex lock;
        std::map<int, Watcher> list;
        int next = 1;
    };
    struct LevelState {
        LiveInputSessions* owner = nullptr;  // null once this object is gone; main thread only
        int generation = 0;                  // main thread only
    };

    DeviceSource source_;
    MainThreadPost post_;
    const CaptureDeviceSet* devices_ = nullptr;
    std::shared_ptr<Watchers> watchers_ = std::make_shared<Watchers>();
    std::shared_ptr<LevelState> level_ = std::make_shared<LevelState>();
};

}  // namespace qm
