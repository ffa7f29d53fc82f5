#include "platform/dsp/vector_ops.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qm::dsp {

float maxMagnitude(std::span<const float> values) {
    float best = 0;
    for (const float v : values) best = std::max(best, std::fabs(v));
    return best;
}

void scale(std::span<float> values, float factor) {
    for (float& v : values) v *= factor;
}

float sumOfSquares(std::span<const float> values) {
    float sum = 0;
    for (const float v : values) sum += v * v;
    return sum;
}

float meanSquare(std::span<const float> values) {
    if (values.empty()) return 0;
    return sumOfSquares(values) / static_cast<float>(values.size());
}

float rms(std::span<const float> values) { return std::sqrt(meanSquare(values)); }

void magnitudes(std::span<const float> realp, std::span<const float> imagp, std::span<float> out) {
    const std::size_t n = std::min({realp.size(), imagp.size(), out.size()});
    for (std::size_t i = 0; i < n; ++i) out[i] = std::sqrt(realp[i] * realp[i] + imagp[i] * imagp[i]);
}

std::vector<float> normalizedHannWindow(std::size_t n) {
    std::vector<float> w(n);
    const double gain = std::sqrt(8.0 / 3.0) * 0.5;
    for (std::size_t m = 0; m < n; ++m)
        w[m] = static_cast<float>(gain * (1.0 - std::cos(2.0 * std::numbers::pi * static_cast<double>(m) / static_cast<double>(n))));
    return w;
}

}  // namespace qm::dsp
