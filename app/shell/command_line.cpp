#include "app/shell/command_line.hpp"

#include "cli/programs.hpp"

namespace qm {

std::string commandLineHelp() { return cli::helpText(cli::quillmereProgram()); }

std::optional<CommandLineReply> commandLineReply(const std::vector<std::string>& arguments) {
    return cli::read(cli::quillmereProgram(), arguments).reply;
}

}  // namespace qm
