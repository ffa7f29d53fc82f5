#include "app/shell/console_line.hpp"

#include <cmath>
#include <cstdio>
#include <sstream>
#include <locale>
#include <iomanip>

namespace qm {

std::string consoleText(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) c = ' ';
    }
    return out;
}

void printConsoleLine(std::string_view tag, std::string_view text) {
    const std::string line = std::string(tag) + consoleText(text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

std::string consoleNumber(double value, int decimals) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << std::fixed << std::setprecision(decimals) << value;
    return out.str();
}

}  // namespace qm
