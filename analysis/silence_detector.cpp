#include "analysis/silence_detector.hpp"

#include <algorithm>
#include <cstdint>

namespace qm {

std::vector<TimeRange> SilenceDetector::speechRanges(std::span<const float> peaks, double binsPerSecond) {
    std::vector<TimeRange> ranges;
    if (peaks.empty()) return ranges;
    std::vector<float> sorted(peaks.begin(), peaks.end());
    const std::size_t floorIndex = sorted.size() / 10;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(floorIndex), sorted.end());
    const float floor = std::max(sorted[floorIndex], minimumFloor);
    const float threshold = std::max(4.0f * floor, minimumThreshold);
    const auto preRoll = static_cast<std::int64_t>(0.1 * binsPerSecond);
    const auto hang = static_cast<std::int64_t>(0.35 * binsPerSecond);

    bool speaking = false;
    std::int64_t start = 0, lastLoud = 0;
    const auto count = static_cast<std::int64_t>(peaks.size());
    for (std::int64_t i = 0; i < count; ++i) {
        if (peaks[static_cast<std::size_t>(i)] > threshold) {
            if (!speaking) {
                start = std::max<std::int64_t>(i - preRoll, 0);
                speaking = true;
            }
            lastLoud = i;
        } else if (speaking && i - lastLoud > hang) {
            ranges.push_back({static_cast<double>(start) / binsPerSecond, static_cast<double>(lastLoud + hang) / binsPerSecond});
            speaking = false;
        }
    }
    if (speaking) ranges.push_back({static_cast<double>(start) / binsPerSecond, static_cast<double>(count) / binsPerSecond});
    return ranges;
}

std::vector<TimeRange> SilenceDetector::silences(std::span<const TimeRange> speech, double duration, double minimum) {
    std::vector<TimeRange> result;
    double cursor = 0;
    for (const auto& range : speech) {
        if (range.start - cursor >= minimum) result.push_back({cursor, range.start});
        cursor = std::max(cursor, range.end);
    }
    if (duration - cursor >= minimum) result.push_back({cursor, duration});
    return result;
}

}  // namespace qm
