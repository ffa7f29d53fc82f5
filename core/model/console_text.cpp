#include "core/model/console_text.hpp"

namespace qm {

namespace {

constexpr char hexDigits[] = "0123456789abcdef";

void appendEscape(std::string& out, char kind, unsigned value, int digits) {
    out += '\\';
    out += kind;
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += hexDigits[(value >> shift) & 0xf];
}

}  // namespace

std::string consoleText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const auto next = [&](std::size_t k) { return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0u; };
        switch (byte) {
            case '\\': out += "\\\\"; continue;
            case '\n': out += "\\n"; continue;
            case '\r': out += "\\r"; continue;
            case '\t': out += "\\t"; continue;
            default: break;
        }
        if (byte < 0x20 || byte == 0x7f) {
            appendEscape(out, 'x', byte, 2);
        } else if (byte == 0xc2 && next(1) >= 0x80 && next(1) <= 0x9f) {  // U+0080 to U+009F
            appendEscape(out, 'u', next(1), 4);
            i += 1;
        } else if (byte == 0xe2 && next(1) == 0x80 && (next(2) == 0xa8 || next(2) == 0xa9)) {  // U+2028, U+2029
            appendEscape(out, 'u', 0x2000u + (next(2) - 0x80u), 4);
            i += 2;
        } else {
            out += static_cast<char>(byte);
        }
    }
    return out;
}

void printConsoleLine(std::string_view tag, std::string_view text, std::FILE* stream) {
    const std::string line = std::string(tag) + consoleText(text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stream);
    std::fflush(stream);
}

}  // namespace qm
