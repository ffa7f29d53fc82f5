#pragma once
// Cameras: the list the picker shows and a running camera delivering BGRA pictures stamped
// with the host time (CLOCK_MONOTONIC) at which they were captured. The V4L2 implementation
// is below; tests put a fake in its place.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/capture/capture_devices.hpp"
#include "core/capture/recording_clock.hpp"
#include "platform/media/pixel_buffer.hpp"

namespace qm {

using CameraFrameHandler = std::function<void(std::shared_ptr<const PixelBuffer> picture, HostTime host)>;

class RunningCamera {
public:
    virtual ~RunningCamera() = default;
    // Stops delivering; when it returns no handler call is running or will run.
    virtual void stop() = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
};

// One picture format a camera offers: its pixel format's four-character code ("YUYV"), size
// and frame-rate ranges, in the camera's order.
struct CameraFormatDescription {
    std::string code;
    int width = 0;
    int height = 0;
    std::vector<FrameRateRange> frameRateRanges;
};

// The format a camera is set to, and its shortest frame.
struct ActiveCameraFormat {
    std::string code;
    int width = 0;
    int height = 0;
    FrameDuration minFrameDuration;
};

class CameraSystem {
public:
    virtual ~CameraSystem() = default;
    virtual std::vector<CaptureDeviceInfo> cameras() = 0;
    // Every format the camera offers; none when no camera has that identifier.
    virtual std::optional<std::vector<CameraFormatDescription>> formats(const std::string& id) {
        (void)id;
        return std::nullopt;
    }
    // Sets the camera to the format open() would choose for `preferredWidth` at 30 frames per
    // second, without starting it, and answers the format it then has (unchanged when it
    // cannot be set); none when no camera has that identifier.
    virtual std::optional<ActiveCameraFormat> configureFormat(const std::string& id, int preferredWidth) {
        (void)id;
        (void)preferredWidth;
        return std::nullopt;
    }
    // Opens and starts a camera, choosing its format near `preferredWidth` at 30 frames per
    // second. Throws CaptureError targetNotFound "That camera" when it is not there or
    // cannot be opened.
    virtual std::unique_ptr<RunningCamera> open(const std::string& id, int preferredWidth, CameraFrameHandler handler) = 0;
};

// Video capture devices (/dev/video*); an empty list where there are none.
std::unique_ptr<CameraSystem> openV4L2Cameras();

// Connected phones and tablets recorded as a screen: none on Linux.
std::vector<CaptureDeviceInfo> connectedDevices();

}  // namespace qm
