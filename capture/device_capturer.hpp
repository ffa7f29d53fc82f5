#pragma once
// Recording a connected phone or tablet as the screen. Linux offers no such capture
// device, so the list is empty and a device take is refused as a missing device.
#include <string>
#include <vector>

#include "core/capture/capture_devices.hpp"

namespace qm {

// Connected devices that could be recorded: none on Linux.
std::vector<CaptureDeviceInfo> externalCaptureDevices();

class DeviceCapturer {
public:
    // Throws CaptureError targetNotFound "That device" for any identifier.
    explicit DeviceCapturer(const std::string& deviceID);
};

}  // namespace qm
