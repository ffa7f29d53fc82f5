#pragma once
// Where someone speaks, found from a track's peaks, and the silences between.
#include <span>
#include <vector>

#include "core/model/geometry.hpp"

namespace qm {

struct SilenceDetector {
    // Quietest level a noise floor can take, and the lowest speech threshold (-45 dBFS).
    static constexpr float minimumFloor = 0.00001f;
    static constexpr float minimumThreshold = 0.0056234132f;

    // The speech ranges of `peaks` (one peak per bin, `binsPerSecond` bins a second), in
    // seconds, in order. A bin is loud above max(4 × the 10th-percentile peak, -45 dBFS); a
    // range opens 0.1 s before its first loud bin and closes 0.35 s after its last one when a
    // longer quiet follows, else at the end of the list. Neighbouring ranges are not merged.
    static std::vector<TimeRange> speechRanges(std::span<const float> peaks, double binsPerSecond);

    // The gaps of at least `minimum` seconds before, between and after the speech ranges,
    // within 0 … `duration`.
    static std::vector<TimeRange> silences(std::span<const TimeRange> speech, double duration, double minimum);
};

}  // namespace qm
