#include "app/look/format_number.hpp"

#include <clocale>
#include <cstdio>
#include <locale.h>

#include <algorithm>
#include <string_view>

namespace qm {

namespace {

// True when `format` holds one conversion and it is one of f, e, g (upper or lower case), so
// passing a double to it is well defined.
bool takesOneDouble(const std::string& format) {
    int conversions = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        if (i + 1 < format.size() && format[i + 1] == '%') {
            ++i;
            continue;
        }
        size_t j = i + 1;
        while (j < format.size() && std::string_view("-+ #0123456789.").find(format[j]) != std::string_view::npos) ++j;
        if (j >= format.size() || std::string_view("fFeEgG").find(format[j]) == std::string_view::npos) return false;
        ++conversions;
        i = j;
    }
    return conversions == 1;
}

}  // namespace

std::string formatNumber(const std::string& format, double value) {
    if (!takesOneDouble(format)) return format;
    // Labels always use a full stop, whatever the user's locale.
    locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    locale_t previous = c ? uselocale(c) : nullptr;
    char buffer[128];
    const int n = std::snprintf(buffer, sizeof buffer, format.c_str(), value);
    if (c) {
        uselocale(previous);
        freelocale(c);
    }
    if (n < 0) return format;
    return std::string(buffer, std::min<size_t>(static_cast<size_t>(n), sizeof buffer - 1));
}

}  // namespace qm
