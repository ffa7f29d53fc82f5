#pragma once
// The lines the command-line modes print for a parent process to read: one fact a line, each
// beginning with the upper-case tag of its mode ("EXPORT_OK ", "AUTO_RECORD_PROJECT: "), the
// outside text in it escaped by consoleText (core/model/console_text.hpp).
#include <string>

#include "core/model/console_text.hpp"

namespace qm {

// A number as the lines print it: the C locale's decimal point whatever the user's locale,
// with `decimals` digits after it.
std::string consoleNumber(double value, int decimals);

}  // namespace qm
