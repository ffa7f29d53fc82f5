#pragma once
// The value labels of the sheets' sliders and the segment editors: a printf-style format with
// one number, e.g. formatNumber("%.0f×", 6.0) == "6×", formatNumber("%.2gx", 0.75) == "0.75x".
#include <string>

namespace qm {

// Formats `value` as the single argument of `format` in the C locale. The format must take
// exactly one floating-point conversion; anything else returns the format unchanged.
std::string formatNumber(const std::string& format, double value);

}  // namespace qm
