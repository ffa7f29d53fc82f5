#include "app/shell/check_modes.hpp"

#include <cstdio>
#include <string>
#include <vector>

#include "app/shell/check_camera.hpp"
#include "app/shell/check_device.hpp"
#include "app/shell/check_mic.hpp"
#include "app/shell/check_own_capture.hpp"
#include "platform/camera/camera_source.hpp"

namespace qm {

std::optional<int> runCheckMode(int& argc, char** argv, const LaunchMode& mode) {
    const std::vector<std::string> arguments(argv, argv + argc);
    const CheckPrinter print = standardOutputPrinter();
    std::optional<int> status;
    if (std::holds_alternative<MicCheckModeRequest>(mode)) {
        status = runMicrophoneCheck(systemMicCheckEnvironment(arguments), print);
    } else if (std::holds_alternative<DeviceCheckModeRequest>(mode)) {
        status = runDeviceCheck(systemDeviceCheckEnvironment(arguments), print);
    } else if (std::holds_alternative<CameraCheckModeRequest>(mode)) {
        status = runCameraCheck(arguments, openV4L2Cameras(), print);
    } else if (const auto* own = std::get_if<OwnCaptureCheckModeRequest>(&mode)) {
        status = runOwnCaptureCheckMode(argc, argv, own->folder);
    }
    std::fflush(stdout);
    return status;
}

}  // namespace qm
