#include "app/shell/time_format.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace qm {

std::string formatTime(double seconds, bool hundredths) {
    // About 31,700 years: far past any recording, and exact in a double.
    constexpr double largest = 999'999'999'999.0;
    double value = std::isnan(seconds) || seconds <= 0 ? 0.0 : std::min(seconds, largest);
    const auto whole = static_cast<std::int64_t>(value);
    const long long hours = whole / 3600;
    const long long minutes = (whole % 3600) / 60;
    const long long secs = whole % 60;
    char text[64];
    if (hundredths) {
        const auto fraction = static_cast<long long>((value - static_cast<double>(whole)) * 100);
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

}  // namespace qm
