#pragma once
// Vector helpers of the sound code, in single precision.
#include <cstddef>
#include <span>
#include <vector>

namespace qm::dsp {

// The largest |x| of the values; 0 for none.
float maxMagnitude(std::span<const float> values);
// Multiplies every value by `scale`, in place.
void scale(std::span<float> values, float scale);
// Σ x², accumulated in single precision.
float sumOfSquares(std::span<const float> values);
// √(Σ x² / n); 0 for none.
float rms(std::span<const float> values);
// Σ x² / n; 0 for none.
float meanSquare(std::span<const float> values);
// √(re² + im²) for each pair.
void magnitudes(std::span<const float> realp, std::span<const float> imagp, std::span<float> out);
// The periodic Hann window of n points, normalised to unit mean power:
// w[m] = √(8/3) · ½ · (1 − cos(2πm/n)). Any constant factor cancels in overlap-add.
std::vector<float> normalizedHannWindow(std::size_t n);

}  // namespace qm::dsp
