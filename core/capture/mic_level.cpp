#include "core/capture/mic_level.hpp"

#include <algorithm>
#include <cmath>

namespace qm {

float MicLevelMeter::levelOf(std::span<const float> samples) {
    double sum = 0;
    for (float s : samples) sum += static_cast<double>(s) * s;
    const float rms = samples.empty() ? 0.0f : static_cast<float>(std::sqrt(sum / static_cast<double>(samples.size())));
    return 20.0f * std::log10(std::max(rms, 1e-6f));
}

float MicLevelMeter::publishedValue(float smoothedDecibels) {
    return std::clamp((smoothedDecibels + 60.0f) / 60.0f, 0.0f, 1.0f);
}

std::optional<float> MicLevelMeter::update(std::span<const float> samples, std::int64_t nowNanos) {
    const float level = levelOf(samples);
    if (level > smoothed_)
        smoothed_ = 0.3f * smoothed_ + 0.7f * level;
    else
        smoothed_ = 0.85f * smoothed_ + 0.15f * level;
    constexpr std::int64_t interval = 1'000'000'000 / 30;
    if (lastPublish_ && nowNanos - *lastPublish_ <= interval) return std::nullopt;
    lastPublish_ = nowNanos;
    return publishedValue(smoothed_);
}

}  // namespace qm
