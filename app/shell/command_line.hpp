#pragma once
// The answers the program gives on its command line before starting anything: the help text,
// the version, and a one-line error (status 2) for a command line it cannot use. None starts
// the resident program or opens a window.
#include <optional>
#include <string>
#include <vector>

#include "cli/command_line.hpp"

namespace qm {

using CommandLineReply = cli::Reply;

// Every mode and option, with its values and what it does.
std::string commandLineHelp();
// The reply to "--help"/"-h", "--version" or a command line that cannot be used; none when the
// arguments ask for a normal start or a mode. Index 0 is the program path.
std::optional<CommandLineReply> commandLineReply(const std::vector<std::string>& arguments);

}  // namespace qm
