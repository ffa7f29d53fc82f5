#pragma once
// "--render-ui FOLDER": draws the recording controls offscreen into PNG files.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/launch_modes.hpp"

namespace qm {

class AppCoordinator;
class AppSettings;

// Runs `mode` when it is the interface snapshot mode and returns the exit status; nullopt for
// any other mode.
std::optional<int> runRenderUIMode(int& argc, char** argv, const LaunchMode& mode);

// Writes recording-bar.png, recording-hud.png, ai-button.png, menubar-glyph.png and
// countdown.png into `folder` (made with its parents), each at two pixels per point. A file
// that cannot be drawn or written is left out; the result says why, one sentence each (the
// folder that cannot be made, alone). Needs a QApplication.
std::vector<std::string> renderInterfaceSnapshots(const std::filesystem::path& folder, AppCoordinator& coordinator,
                                                  AppSettings& settings);

}  // namespace qm
