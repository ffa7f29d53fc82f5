#pragma once
// Microphones, cameras and connected devices as the picker shows and a request names them,
// and the choices made about them that need no hardware: the camera's format, and whether
// an input belongs to a connected device.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qm {

struct CaptureDeviceInfo {
    std::string id;    // the identifier capture requests carry
    std::string name;  // shown in menus

    friend bool operator==(const CaptureDeviceInfo&, const CaptureDeviceInfo&) = default;
};

// True when `devices` holds one with `deviceID` whose name begins with the connected
// device's name followed by one space.
bool isOwnInput(const std::vector<CaptureDeviceInfo>& devices, const std::string& deviceID,
                const std::string& connectedDeviceName);

// A frame duration as a fraction of a second.
struct FrameDuration {
    std::int64_t value = 1;
    std::int64_t timescale = 30;

    double seconds() const { return static_cast<double>(value) / static_cast<double>(timescale); }
    friend bool operator==(const FrameDuration&, const FrameDuration&) = default;
};

struct FrameRateRange {
    double minFrameRate = 0;
    double maxFrameRate = 0;
    FrameDuration minFrameDuration;  // the shortest frame (1 / maxFrameRate)
    FrameDuration maxFrameDuration;  // the longest frame (1 / minFrameRate)
};

struct CameraFormat {
    int width = 0;
    int height = 0;
    std::vector<FrameRateRange> frameRateRanges;
};

// The shortest frame duration for `rate` frames per second within the narrowest range that
// reaches it; none when no range reaches rate - 0.1.
std::optional<FrameDuration> minFrameDuration(const std::vector<FrameRateRange>& ranges, double rate);

// The format closest in width to `preferredWidth` among those at most 3840 wide that reach
// 29.9 frames per second (ties keep the earlier); none keeps the camera's format.
std::optional<std::size_t> chooseCameraFormat(const std::vector<CameraFormat>& formats, int preferredWidth = 1920);

}  // namespace qm
