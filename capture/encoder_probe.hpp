#pragma once
// Whether the video encoder for a codec opens at a size: the probe the encoder choice asks.
#include <cstdint>

#include "core/capture/capture_resolution.hpp"

namespace qm {

// Opens the encoder on a scratch file and closes it again.
bool probeVideoEncoder(CaptureCodec codec, std::int64_t width, std::int64_t height);

}  // namespace qm
