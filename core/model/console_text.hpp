#pragma once
// The lines the programs print for a parent process to read: one fact a line, each beginning
// with the upper-case tag of its program or mode ("EXPORT_OK ", "GUIDE_ERROR ",
// "AUTO_RECORD_PROJECT: "). Whatever text from outside goes into such a line (a path, a
// title, an error's sentence) passes through consoleText first, so that no text can end a
// line early or forge one of its own.
#include <cstdio>
#include <string>
#include <string_view>

namespace qm {

// The text with every character that could break or disguise a line escaped: a backslash
// becomes "\\", a line feed "\n", a carriage return "\r", a tab "\t", any other control
// character (below U+0020, and U+007F) "\xHH", and the C1 controls and the line and paragraph
// separators (U+0080 to U+009F, U+2028, U+2029), which some readers also take for line breaks,
// "\uHHHH". Everything else, any other UTF-8 text included, stays as it is. The escaping is
// one to one, so a reader can undo it.
std::string consoleText(std::string_view text);

// Writes the tag and the text (escaped) as one line and flushes the stream.
void printConsoleLine(std::string_view tag, std::string_view text, std::FILE* stream = stdout);

}  // namespace qm
