#pragma once
// The clock text shown everywhere a time is: "1:05", "1:02:05", "0:07.10".
#include <string>

namespace qm {

// Minutes and seconds under an hour, hours, minutes and seconds from an hour on; the leading
// field unpadded, the others two digits. With hundredths the value is first rounded to the
// nearest hundredth, so 7.1 reads "0:07.10" and 59.999 "1:00.00"; without them the seconds
// are cut, so a running clock never shows a second before it has passed. A value at or below
// 0, or not a number, reads 0:00; one too large for the clock reads as the largest time it
// can show.
std::string formatTime(double seconds, bool hundredths = false);

// A length of time for notices such as "Saved 0.8 s.": under a second in tenths ("0.8 s",
// "under 0.1 s" for less than 0.05 s, "0 s" for nothing), from a second on the clock text ("0:12").
std::string formatDuration(double seconds);

}  // namespace qm
