#include "core/capture/capture_resolution.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace qm::CaptureResolution {

namespace {

struct Candidate {
    double maxWidth;
    double maxHeight;
    CaptureCodec codec;
    const char* tag;
    bool hevcOnly;
};

constexpr std::array<Candidate, 5> candidates{{
    {8192, 4320, CaptureCodec::hevc, "hvc1", true},
    {3840, 3840, CaptureCodec::hevc, "hvc1", true},
    {4096, 2304, CaptureCodec::h264, "avc1", false},
    {3840, 2160, CaptureCodec::h264, "avc1", false},
    {1920, 1200, CaptureCodec::h264, "avc1", false},
}};

std::int64_t evenAtLeastTwo(std::int64_t v) { return v < 3 ? 2 : (v & ~std::int64_t{1}); }

}  // namespace

std::pair<std::int64_t, std::int64_t> fit(double width, double height, double maxWidth, double maxHeight) {
    // A zero or missing side gives an infinite ratio, which min() passes over.
    double s = 1;
    if (width > 0) s = std::min(s, maxWidth / width);
    if (height > 0) s = std::min(s, maxHeight / height);
    const auto w = static_cast<std::int64_t>(std::floor(std::max(0.0, width) * s));
    const auto h = static_cast<std::int64_t>(std::floor(std::max(0.0, height) * s));
    return {evenAtLeastTwo(w), evenAtLeastTwo(h)};
}

Choice choice(bool preferHEVC, double width, double height, const EncoderProbe& probe) {
    if (!std::isfinite(width)) width = 0;
    if (!std::isfinite(height)) height = 0;
    for (const Candidate& c : candidates) {
        if (c.hevcOnly && !preferHEVC) continue;
        const auto [w, h] = fit(width, height, c.maxWidth, c.maxHeight);
        if (probe && probe(c.codec, w, h)) return Choice{w, h, c.codec, c.tag};
    }
    const Candidate& last = candidates.back();
    const auto [w, h] = fit(width, height, last.maxWidth, last.maxHeight);
    return Choice{w, h, CaptureCodec::h264, "avc1"};
}

}  // namespace qm::CaptureResolution
