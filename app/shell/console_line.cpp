#include "app/shell/console_line.hpp"

#include <iomanip>
#include <locale>
#include <sstream>

namespace qm {

std::string consoleNumber(double value, int decimals) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << std::fixed << std::setprecision(decimals) << value;
    return out.str();
}

}  // namespace qm
