#include "app/shell/check_camera.hpp"

#include <algorithm>
#include <set>

#include "app/shell/console_line.hpp"
#include "app/shell/launch_switches.hpp"
#include "capture/capture_sessions.hpp"

namespace qm {

std::string offeredCameraRates(const std::vector<CameraFormatDescription>& formats) {
    std::set<std::string> rates;
    for (const CameraFormatDescription& format : formats)
        for (const FrameRateRange& range : format.frameRateRanges) rates.insert(consoleNumber(range.maxFrameRate, 5));
    std::string text;
    for (const std::string& rate : rates) text += (text.empty() ? "" : " ") + rate;
    return text;
}

std::string cameraFormatRates(const CameraFormatDescription& format) {
    std::string text;
    for (std::size_t i = 0; i < format.frameRateRanges.size(); ++i)
        text += (i ? "," : "") + consoleNumber(format.frameRateRanges[i].maxFrameRate, 0);
    return text;
}

int runCameraCheck(const std::vector<std::string>& arguments, const std::shared_ptr<CameraSystem>& cameras,
                   const CheckPrinter& print) {
    const bool listFormats = LaunchSwitches(arguments).has("--formats");
    const std::vector<CaptureDeviceInfo> list = cameras ? cameras->cameras() : std::vector<CaptureDeviceInfo>{};
    for (const CaptureDeviceInfo& entry : list) {
        const auto formats = cameras->formats(entry.id);
        if (!formats) continue;  // gone since it was listed
        const std::string name = consoleText(entry.name);
        if (listFormats)
            for (const CameraFormatDescription& format : *formats)
                print("CAMERA_FORMAT " + name + " " + consoleText(format.code) + " " + std::to_string(format.width) + "x" +
                      std::to_string(format.height) + " @ " + cameraFormatRates(format));
        std::optional<ActiveCameraFormat> active;
        {
            // The session only chooses the format; it is never started.
            CameraSession session(cameras);
            active = session.configureFormat(entry.id);
        }
        if (!active) continue;
        const double seconds = active->minFrameDuration.seconds();
        const double rate = seconds > 0 ? 1.0 / seconds : 0.0;
        print("CAMERA_OK " + name + " " + consoleText(active->code) + " " + std::to_string(active->width) + "x" +
              std::to_string(active->height) + " " + consoleNumber(rate, 5) +
              " fps (rates offered: " + offeredCameraRates(*formats) + ")");
    }
    print("CAMERA_DONE");
    return 0;
}

}  // namespace qm
