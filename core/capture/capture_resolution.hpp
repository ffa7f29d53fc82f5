#pragma once
// The pixel size and codec of a screen recording: the first entry of a short list of size
// limits per codec that the encoder accepts, the source scaled down into it (aspect kept)
// and rounded to even pixel counts.
#include <cstdint>
#include <functional>
#include <string>

namespace qm {

enum class CaptureCodec { hevc, h264 };

namespace CaptureResolution {

struct Choice {
    std::int64_t width = 2;
    std::int64_t height = 2;
    CaptureCodec codec = CaptureCodec::h264;
    std::string codecTag = "avc1";  // "hvc1" for HEVC

    friend bool operator==(const Choice&, const Choice&) = default;
};

// Asks whether the encoder for `codec` can be opened at width × height.
using EncoderProbe = std::function<bool(CaptureCodec codec, std::int64_t width, std::int64_t height)>;

// The choice for a source of width × height pixels, trying the HEVC entries first only when
// `preferHEVC`. Falls back to H.264 within 1920 × 1200 when the probe accepts nothing.
Choice choice(bool preferHEVC, double width, double height, const EncoderProbe& probe);

// The size of one entry's fit: scaled down into maxWidth × maxHeight, each side at least 2
// and even.
std::pair<std::int64_t, std::int64_t> fit(double width, double height, double maxWidth, double maxHeight);

}  // namespace CaptureResolution

}  // namespace qm
