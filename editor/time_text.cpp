#include "editor/time_text.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace qm {

std::string formatTime(double seconds, bool hundredths) {
    // About 31,700 years: far past any recording, and exact in a double.
    constexpr double largest = 999'999'999'999.0;
    const double value = std::isnan(seconds) || seconds <= 0 ? 0.0 : std::min(seconds, largest);
    // Hundredths are counted as a whole number first, so the digits are those of the value
    // rounded, never a binary fraction's cut (7.1 is 7.0999… in a double).
    const std::int64_t centis = hundredths ? std::llround(value * 100) : 0;
    const std::int64_t whole = hundredths ? centis / 100 : static_cast<std::int64_t>(value);
    const long long hours = whole / 3600;
    const long long minutes = (whole % 3600) / 60;
    const long long secs = whole % 60;
    char text[64];
    if (hundredths) {
        const long long fraction = centis % 100;
        if (whole < 3600) {
            std::snprintf(text, sizeof text, "%lld:%02lld.%02lld", minutes, secs, fraction);
        } else {
            std::snprintf(text, sizeof text, "%lld:%02lld:%02lld.%02lld", hours, minutes, secs, fraction);
        }
    } else if (whole < 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld", minutes, secs);
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", hours, minutes, secs);
    }
    return text;
}

std::string formatDuration(double seconds) {
    const double value = std::isnan(seconds) || seconds <= 0 ? 0.0 : seconds;
    if (value == 0) return "0 s";
    const long long tenths = std::llround(std::min(value, 10.0) * 10);
    if (tenths >= 10) return formatTime(std::max(value, 1.0));
    if (tenths == 0) return "under 0.1 s";
    char text[32];
    std::snprintf(text, sizeof text, "0.%lld s", tenths);
    return text;
}

}  // namespace qm
