#pragma once
// The clock text shown everywhere a time is: "1:05", "1:02:05", "0:59.99".
#include <string>

namespace qm {

// Minutes and seconds under an hour, hours, minutes and seconds from an hour on; the leading
// field unpadded, the others two digits. Hundredths, when asked for, are truncated, never
// rounded up. A value at or below 0, or not a number, reads 0:00; one too large for the
// clock reads as the largest time it can show.
std::string formatTime(double seconds, bool hundredths = false);

}  // namespace qm
