#pragma once
// The answers the program gives on its command line before starting anything: the help text,
// the version, and a short error for an option it does not know. Neither starts the resident
// program nor opens a window.
#include <optional>
#include <string>
#include <vector>

namespace qm {

struct CommandLineReply {
    std::string text;      // printed as it stands
    bool toStandardError;  // the error goes to standard error, the rest to standard output
    int status;            // the process's exit status
};

// Every mode and option, one per line with its values and what it does.
std::string commandLineHelp();
// The reply to "--help"/"-h", "--version" or an unknown "--" option; none when the arguments
// ask for a normal start or a mode. Index 0 is the program path. Values that follow an option
// taking them are never read as options; single-dash arguments are the toolkit's own.
std::optional<CommandLineReply> commandLineReply(const std::vector<std::string>& arguments);

}  // namespace qm
