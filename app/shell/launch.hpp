#pragma once
// The launch sequence: the command-line modes other than the export, one running program
// per user session, and the start of the application itself.
#include <optional>
#include <string>
#include <vector>

#include "app/launch_modes.hpp"

namespace qm {

// Runs the launch for `mode` (none: a plain start) and returns the process's exit status.
int runLaunchSequence(int& argc, char** argv, const std::vector<std::string>& arguments,
                      const std::optional<LaunchMode>& mode);

// The projects a launch asks to open: the path after "--open" and every argument naming a
// package (extension exactly "qmproj"), in order, without repeats.
std::vector<std::string> projectPathsToOpen(const std::vector<std::string>& arguments,
                                            const std::optional<LaunchMode>& mode);

// Whether the refused value of "--auto-record" is one it can wait for: a finite count of
// seconds, at least 0, whose wait in nanoseconds stays below 2^64.
bool isUsableAutoRecordWait(double seconds);

}  // namespace qm
