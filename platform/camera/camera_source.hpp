#pragma once
// Cameras: the list the picker shows and a running camera delivering BGRA pictures stamped
// with the host time (CLOCK_MONOTONIC) at which they were captured. The V4L2 implementation
// is below; tests put a fake in its place.
#include <functional>
#include <memory>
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

class CameraSystem {
public:
    virtual ~CameraSystem() = default;
    virtual std::vector<CaptureDeviceInfo> cameras() = 0;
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
