#include "app/shell/live_input_sessions.hpp"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <mutex>

#include "capture/capture_sessions.hpp"
#include "core/capture/capture_error.hpp"
#include "core/model/log.hpp"
#include "platform/audio/sound_server.hpp"
#include "platform/camera/camera_source.hpp"

namespace qm {

CaptureDeviceSet CaptureDeviceSet::make(std::shared_ptr<SoundServer> sound, std::shared_ptr<CameraSystem> cameras) {
    CaptureDeviceSet set;
    set.sound = std::move(sound);
    set.cameras = std::move(cameras);
    // A microphone session without a sound server refuses every microphone.
    set.mic = std::make_shared<MicSession>(set.sound);
    set.camera = std::make_shared<CameraSession>(set.cameras);
    return set;
}

std::shared_ptr<const PixelBuffer> previewPicture(std::shared_ptr<const PixelBuffer> picture, int longestSide) {
    if (!picture || longestSide <= 0) return picture;
    const int longest = std::max(picture->width, picture->height);
    if (longest <= longestSide) return picture;
    const int factor = (longest + longestSide - 1) / longestSide;
    const int width = std::max(1, picture->width / factor), height = std::max(1, picture->height / factor);
    auto small = std::make_shared<PixelBuffer>(width, height);
    const int area = factor * factor;
    std::vector<std::uint32_t> sums(static_cast<std::size_t>(width) * 4);
    for (int y = 0; y < height; ++y) {
        std::fill(sums.begin(), sums.end(), 0u);
        for (int dy = 0; dy < factor; ++dy) {
            const std::uint8_t* row = picture->bytes.data() + picture->bytesPerRow * static_cast<std::size_t>(y * factor + dy);
            for (int x = 0; x < width; ++x) {
                const std::uint8_t* block = row + static_cast<std::size_t>(x * factor) * 4;
                for (int dx = 0; dx < factor; ++dx)
                    for (int c = 0; c < 4; ++c) sums[static_cast<std::size_t>(x) * 4 + c] += block[dx * 4 + c];
            }
        }
        std::uint8_t* out = small->row(y);
        for (std::size_t i = 0; i < sums.size(); ++i) out[i] = static_cast<std::uint8_t>((sums[i] + area / 2) / area);
    }
    return small;
}

const CaptureDeviceSet& runCaptureDevices() {
    static std::once_flag once;
    static CaptureDeviceSet shared;
    std::call_once(once, [] {
        std::shared_ptr<SoundServer> sound;
        try {
            sound = connectSoundServer();
        } catch (const std::exception& e) {
            logMessage(LogLevel::error, "capture", std::string("No sound server: ") + e.what());
        }
        shared = CaptureDeviceSet::make(std::move(sound), openV4L2Cameras());
    });
    return shared;
}

LiveInputSessions::LiveInputSessions(DeviceSource devices, MainThreadPost post)
    : source_(std::move(devices)), post_(std::move(post)) {
    if (!post_) {
        post_ = [](std::function<void()> work) {
            if (QCoreApplication* app = QCoreApplication::instance())
                QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
        };
    }
    level_->owner = this;
}

LiveInputSessions::~LiveInputSessions() {
    level_->owner = nullptr;
    if (!devices_) return;
    // The sessions live on for the takes; they stop reporting here.
    if (devices_->mic) devices_->mic->setOnLevel({});
    if (devices_->camera) devices_->camera->setPreview({});
}

const CaptureDeviceSet& LiveInputSessions::devices() {
    if (devices_) return *devices_;
    devices_ = &source_();
    if (devices_->camera) {
        // Every picture of the running camera goes to whoever watches, on the camera's thread.
        std::weak_ptr<Watchers> weak = watchers_;
        devices_->camera->setPreview([weak](std::shared_ptr<const PixelBuffer> picture) {
            const auto watchers = weak.lock();
            if (!watchers) return;
            std::lock_guard guard(watchers->lock);
            if (watchers->list.empty()) return;
            const auto small = previewPicture(std::move(picture), previewSide);
            for (const auto& [token, watcher] : watchers->list) watcher(small);
        });
    }
    return *devices_;
}

std::vector<CaptureDeviceInfo> LiveInputSessions::microphones() {
    const auto& set = devices();
    if (!set.sound) return {};
    try {
        return set.sound->microphones();
    } catch (const std::exception& e) {
        logMessage(LogLevel::error, "capture", std::string("Couldn't list the microphones: ") + e.what());
        return {};
    }
}

std::vector<CaptureDeviceInfo> LiveInputSessions::cameras() {
    const auto& set = devices();
    if (!set.cameras) return {};
    try {
        return set.cameras->cameras();
    } catch (const std::exception& e) {
        logMessage(LogLevel::error, "capture", std::string("Couldn't list the cameras: ") + e.what());
        return {};
    }
}

// Linux asks no permission of a program that opens a microphone or a camera: whoever may
// open the device may record it, so access is always granted.
bool LiveInputSessions::requestMicrophoneAccess() { return true; }
bool LiveInputSessions::requestCameraAccess() { return true; }

void LiveInputSessions::startMicrophone(const std::string& deviceID) {
    const auto& set = devices();
    if (!set.mic) throw CaptureError::targetNotFound("That microphone");
    // Levels of an earlier start that are still on their way are dropped.
    const int generation = ++level_->generation;
    std::weak_ptr<LevelState> weak = level_;
    MainThreadPost post = post_;
    set.mic->setOnLevel([weak, generation, post](float level) {
        post([weak, generation, level] {
            const auto state = weak.lock();
            if (!state || !state->owner || state->generation != generation) return;
            if (state->owner->onLevel) state->owner->onLevel(level);
        });
    });
    try {
        set.mic->start(deviceID);
    } catch (...) {
        ++level_->generation;
        set.mic->setOnLevel({});
        throw;
    }
}

void LiveInputSessions::stopMicrophone() {
    ++level_->generation;
    if (devices_ && devices_->mic) devices_->mic->stop();
    if (onLevel) onLevel(0.0f);
}

void LiveInputSessions::startCamera(const std::string& deviceID) {
    const auto& set = devices();
    if (!set.camera) throw CaptureError::targetNotFound("That camera");
    set.camera->start(deviceID);
}

void LiveInputSessions::stopCamera() {
    if (devices_ && devices_->camera) devices_->camera->stop();
}

bool LiveInputSessions::cameraRunning() const { return devices_ && devices_->camera && devices_->camera->isRunning(); }

int LiveInputSessions::watch(Watcher watcher) {
    std::lock_guard guard(watchers_->lock);
    const int token = watchers_->next++;
    watchers_->list[token] = std::move(watcher);
    return token;
}

void LiveInputSessions::unwatch(int token) {
    std::lock_guard guard(watchers_->lock);
    watchers_->list.erase(token);
}

}  // namespace qm
