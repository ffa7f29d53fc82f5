#pragma once
// The microphone's smoothed input level: rises fast, falls slowly, published at most about
// 30 times a second as a value from 0 (-60 dBFS and below) to 1 (0 dBFS).
#include <cstdint>
#include <optional>
#include <span>

namespace qm {

class MicLevelMeter {
public:
    // Takes one buffer of mono float samples delivered at `nowNanos` (any monotonic clock)
    // and answers the value to publish, when one is due.
    std::optional<float> update(std::span<const float> samples, std::int64_t nowNanos);

    float smoothed() const { return smoothed_; }

    // The level of one buffer in dBFS: 20·log10(max(rms, 1e-6)).
    static float levelOf(std::span<const float> samples);
    // The published value of a smoothed level.
    static float publishedValue(float smoothedDecibels);

private:
    float smoothed_ = -80.0f;
    std::optional<std::int64_t> lastPublish_;  // none: the distant past
};

}  // namespace qm
