#pragma once
// The launch sequence: the command-line modes other than the export, one running program
// per user session, and the start of the application itself.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/controls/recording_services.hpp"
#include "app/shell/capture_take.hpp"
#include "app/shell/launch_modes.hpp"

namespace qm {

class AppSettings;

// Runs the launch for `mode` (none: a plain start) and returns the process's exit status.
int runLaunchSequence(int& argc, char** argv, const std::vector<std::string>& arguments,
                      const std::optional<LaunchMode>& mode);

// The projects a launch asks to open: the path after "--open" and every argument naming a
// package (extension exactly "qmproj"), in order, without repeats.
std::vector<std::string> projectPathsToOpen(const std::vector<std::string>& arguments,
                                            const std::optional<LaunchMode>& mode);

// The unattended recording run in a running application: records with `factory`, prints its
// line through `panels` and returns the status the run ends the event loop with.
int runAutoRecordWith(const AutoRecordRequest& request, const CaptureTakeFactory& factory, ShellPanels& panels,
                      AppSettings& settings);

// Where "--demo" keeps its sample project: "Sample Project.qmproj" in the user's own cache
// folder ($XDG_CACHE_HOME/quillmere, else ~/.cache/quillmere), never in the shared temporary
// folder where another user could plant or read it. The folder is created, private to the
// user (0700), when missing; throws FileError when it cannot be made or is not a folder of
// this user.
std::filesystem::path sampleProjectLocation();

}  // namespace qm
