#pragma once
// "--render-ui FOLDER": draws the recording controls offscreen into PNG files.
#include <optional>

#include "app/launch_modes.hpp"

namespace qm {

// Runs `mode` when it is the interface snapshot mode and returns the exit status; nullopt for
// any other mode.
std::optional<int> runRenderUIMode(int& argc, char** argv, const LaunchMode& mode);

}  // namespace qm
