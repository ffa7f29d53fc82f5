#pragma once
// The command lines of the suite's programs, one table each: what `cli::read` reads, what
// --help prints and what the manual pages and shell completions are made from.
#include <vector>

#include "cli/command_line.hpp"

namespace qm::cli {

const ProgramOptions& quillmereProgram();
const ProgramOptions& sampleProgram();   // qm-sample
const ProgramOptions& guideProgram();    // qm-guide
const ProgramOptions& frameProgram();    // qm-frame
const ProgramOptions& recordProgram();   // qm-record
// Every program above, the main program first.
std::vector<const ProgramOptions*> allPrograms();

// The editor's inspector tabs and sheets as "--tab" and "--sheet" name them.
const std::vector<std::string>& inspectorTabNames();
const std::vector<std::string>& sheetNames();

}  // namespace qm::cli
