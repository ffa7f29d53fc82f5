#include "capture/capture_sessions.hpp"

#include "core/capture/capture_error.hpp"

namespace qm {

MicSession::MicSession(std::shared_ptr<SoundServer> server, std::shared_ptr<CaptureClock> levelClock)
    : server_(std::move(server)), levelClock_(levelClock ? std::move(levelClock) : CaptureClock::host()) {}

MicSession::~MicSession() {
    if (stream_) stream_->stop();
    queue_.drain();
}

void MicSession::start(const std::string& deviceID) {
    stop();
    std::string name = deviceID;
    if (server_) {
        for (const auto& m : server_->microphones())
            if (m.id == deviceID) name = m.name;
    }
    if (!server_) throw CaptureError::targetNotFound("That microphone");
    stream_ = server_->recordInput(deviceID, 1, [this](std::span<const float> samples, int, HostTime host) {
        deliver(std::make_shared<const std::vector<float>>(samples.begin(), samples.end()), host);
    });
    deviceID_ = deviceID;
    deviceName_ = name;
}

void MicSession::deliver(std::shared_ptr<const std::vector<float>> samples, HostTime host) {
    queue_.post([this, samples = std::move(samples), host] {
        // The level runs whether or not a take is recording.
        if (auto onLevel = onLevel_.get()) {
            if (const auto value = meter_.update(*samples, levelClock_->now())) onLevel(*value);
        }
        if (auto handler = handler_.get()) handler(CaptureSample::audio(samples, 1), host);
    });
}

void MicSession::stop() {
    if (stream_) {
        stream_->stop();
        stream_.reset();
    }
    deviceID_.clear();
    if (auto onLevel = onLevel_.get()) onLevel(0.0f);
}

CameraSession::CameraSession(std::shared_ptr<CameraSystem> cameras) : cameras_(std::move(cameras)) {}

CameraSession::~CameraSession() {
    if (camera_) camera_->stop();
    queue_.drain();
}

void CameraSession::start(const std::string& deviceID) {
    stop();
    if (!cameras_) throw CaptureError::targetNotFound("That camera");
    std::string name;
    bool found = false;
    for (const auto& c : cameras_->cameras())
        if (c.id == deviceID) {
            name = c.name;
            found = true;
        }
    if (!found) throw CaptureError::targetNotFound("That camera");
    camera_ = cameras_->open(deviceID, preferredWidth_, [this](std::shared_ptr<const PixelBuffer> picture, HostTime host) {
        if (auto preview = preview_.get()) preview(picture);
        // A frame that finds the previous one still waiting is late: it is let go rather
        // than queued.
        if (queue_.backlog() > 1) {
            ++late_;
            return;
        }
        queue_.post([this, picture = std::move(picture), host] {
            if (auto handler = handler_.get()) handler(CaptureSample::video(picture), host);
        });
    });
    deviceID_ = deviceID;
    deviceName_ = name;
    width_ = camera_->width();
    height_ = camera_->height();
}

std::optional<ActiveCameraFormat> CameraSession::configureFormat(const std::string& deviceID) {
    if (!cameras_) return std::nullopt;
    return cameras_->configureFormat(deviceID, preferredWidth_);
}

void CameraSession::stop() {
    if (!camera_) return;
    camera_->stop();
    camera_.reset();
    deviceID_.clear();
}

}  // namespace qm
