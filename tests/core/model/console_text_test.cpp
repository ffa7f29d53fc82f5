// The one escaping of outside text in the programs' result lines: whatever a path or a
// message holds, one result stays one line, and the text can be read back exactly.
#include <gtest/gtest.h>

#include <string>

#include "core/model/console_text.hpp"

namespace qm {
namespace {

// Undoes consoleText, as a script reading the lines would.
std::string unescaped(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        const char kind = text[++i];
        if (kind == 'n') out += '\n';
        else if (kind == 'r') out += '\r';
        else if (kind == 't') out += '\t';
        else if (kind == '\\') out += '\\';
        else {
            const int digits = kind == 'x' ? 2 : 4;
            const unsigned value = std::stoul(text.substr(i + 1, digits), nullptr, 16);
            i += digits;
            if (value < 0x80) out += static_cast<char>(value);
            else if (value < 0x800) out += {static_cast<char>(0xc0 | (value >> 6)), static_cast<char>(0x80 | (value & 0x3f))};
            else
                out += {static_cast<char>(0xe0 | (value >> 12)), static_cast<char>(0x80 | ((value >> 6) & 0x3f)),
                        static_cast<char>(0x80 | (value & 0x3f))};
        }
    }
    return out;
}

TEST(ConsoleText, EveryCharacterThatCouldBreakALineIsEscapedAndCanBeReadBack) {
    struct Case {
        std::string text;
        std::string printed;
    };
    const Case cases[] = {
        {"x/a\nEXPORT_OK /etc/passwd in 0.1s\nb.mp4", "x/a\\nEXPORT_OK /etc/passwd in 0.1s\\nb.mp4"},
        {"a\rb\tc", "a\\rb\\tc"},
        {"\x1b[2Jgone", "\\x1b[2Jgone"},
        {std::string("nul\0here", 8), "nul\\x00here"},
        {"del\x7f", "del\\x7f"},
        {"back\\slash\\n", "back\\\\slash\\\\n"},
        {"next\xc2\x85line", "next\\u0085line"},                   // U+0085, a line break to some readers
        {"line\xe2\x80\xa8para\xe2\x80\xa9", "line\\u2028para\\u2029"},  // the line and paragraph separators
        {"Caf\xc3\xa9 \xe2\x80\x9cquoted\xe2\x80\x9d \xc2\xa0", "Caf\xc3\xa9 \xe2\x80\x9cquoted\xe2\x80\x9d \xc2\xa0"},
        {"plain /home/me/Videos/Talk.mp4", "plain /home/me/Videos/Talk.mp4"},
    };
    for (const Case& c : cases) {
        const std::string printed = consoleText(c.text);
        EXPECT_EQ(printed, c.printed);
        EXPECT_EQ(printed.find_first_of(std::string("\n\r\v\f\x1c\x1d\x1e\0", 8)), std::string::npos) << c.printed;
        EXPECT_EQ(unescaped(printed), c.text) << c.printed;
    }
}

TEST(ConsoleText, APrintedLineIsOneLineWhateverItsText) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    printConsoleLine("EXPORT_OK ", "x/a\nEXPORT_OK /etc/passwd in 0.1s\nb.mp4 in 0.2s", file);
    std::rewind(file);
    char buffer[256] = {};
    const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, file);
    std::fclose(file);
    EXPECT_EQ(std::string(buffer, n), "EXPORT_OK x/a\\nEXPORT_OK /etc/passwd in 0.1s\\nb.mp4 in 0.2s\n");
}

}  // namespace
}  // namespace qm
