#include "core/capture/capture_devices.hpp"

#include <cstdlib>

namespace qm {

bool isOwnInput(const std::vector<CaptureDeviceInfo>& devices, const std::string& deviceID,
                const std::string& connectedDeviceName) {
    const std::string prefix = connectedDeviceName + " ";
    for (const auto& d : devices)
        if (d.id == deviceID) return d.name.starts_with(prefix);
    return false;
}

namespace {

// a < b for two durations, exactly.
bool lessThan(const FrameDuration& a, const FrameDuration& b) {
    return static_cast<__int128>(a.value) * b.timescale < static_cast<__int128>(b.value) * a.timescale;
}

}  // namespace

std::optional<FrameDuration> minFrameDuration(const std::vector<FrameRateRange>& ranges, double rate) {
    const FrameRateRange* best = nullptr;
    for (const auto& r : ranges) {
        if (r.maxFrameRate < rate - 0.1) continue;
        if (!best || r.maxFrameRate < best->maxFrameRate) best = &r;
    }
    if (!best) return std::nullopt;
    FrameDuration d{1, static_cast<std::int64_t>(rate)};
    if (!lessThan(best->minFrameDuration, d)) d = best->minFrameDuration;
    if (lessThan(best->maxFrameDuration, d)) d = best->maxFrameDuration;
    return d;
}

std::optional<std::size_t> chooseCameraFormat(const std::vector<CameraFormat>& formats, int preferredWidth) {
    std::optional<std::size_t> best;
    int bestDistance = 0;
    for (std::size_t i = 0; i < formats.size(); ++i) {
        const CameraFormat& f = formats[i];
        if (f.width > 3840) continue;
        bool fastEnough = false;
        for (const auto& r : f.frameRateRanges) fastEnough = fastEnough || r.maxFrameRate >= 29.9;
        if (!fastEnough) continue;
        const int distance = std::abs(f.width - preferredWidth);
        if (!best || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

}  // namespace qm
