#pragma once
// A closed interval of doubles, used for the published limits of model values
// (clip speed and volume, zoom level, lens size). Clamping follows the geometry helper:
// a value at or below the lower bound becomes the lower bound.
#include "core/geometry.hpp"

namespace qm {

struct ClosedRange {
    double lowerBound = 0;
    double upperBound = 0;

    constexpr bool contains(double v) const { return lowerBound <= v && v <= upperBound; }
    constexpr double clamped(double v) const { return qm::clamp(v, lowerBound, upperBound); }

    friend constexpr bool operator==(const ClosedRange&, const ClosedRange&) = default;
};

}  // namespace qm
