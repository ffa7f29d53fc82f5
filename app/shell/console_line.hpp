#pragma once
// The lines the command-line modes print for a parent process to read: one fact a line, each
// beginning with the upper-case tag of its mode ("EXPORT_OK ", "AUTO_RECORD_PROJECT: ").
#include <string>
#include <string_view>

namespace qm {

// Outside text (a path, a title, an error's sentence) made safe for one line: carriage
// returns, line feeds, tabs and every other control character become spaces, so no text
// can forge a line of its own.
std::string consoleText(std::string_view text);

// Writes the tag and the text (made safe) as one line to standard output and flushes it.
void printConsoleLine(std::string_view tag, std::string_view text);

// A number as the lines print it: the C locale's decimal point whatever the user's locale,
// with `decimals` digits after it.
std::string consoleNumber(double value, int decimals);

}  // namespace qm
