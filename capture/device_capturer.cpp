#include "capture/device_capturer.hpp"

#include "core/capture/capture_error.hpp"
#include "platform/camera/camera_source.hpp"

namespace qm {

std::vector<CaptureDeviceInfo> externalCaptureDevices() { return connectedDevices(); }

DeviceCapturer::DeviceCapturer(const std::string&) { throw CaptureError::targetNotFound("That device"); }

}  // namespace qm
