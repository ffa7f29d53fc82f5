#pragma once
// A closed interval of doubles: the ranges that normalization and the editing operations
// clamp settings and segment values into.
namespace qm {

struct ClosedRange {
    double lowerBound = 0;
    double upperBound = 0;

    // min(max(value, lowerBound), upperBound); NaN becomes the lower bound.
    constexpr double clamped(double value) const {
        if (!(value > lowerBound)) return lowerBound;
        return value > upperBound ? upperBound : value;
    }
    constexpr bool contains(double value) const { return lowerBound <= value && value <= upperBound; }

    friend constexpr bool operator==(const ClosedRange&, const ClosedRange&) = default;
};

}  // namespace qm
