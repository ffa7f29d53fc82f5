#pragma once
// The capture check modes: "--check-mic", "--check-device", "--check-camera" and
// "--check-own-capture FOLDER". Each prints its lines on standard output and ends.
#include <optional>

#include "app/shell/launch_modes.hpp"

namespace qm {

// Runs `mode` when it is one of the check modes and returns the exit status; nullopt for any
// other mode.
std::optional<int> runCheckMode(int& argc, char** argv, const LaunchMode& mode);

}  // namespace qm
