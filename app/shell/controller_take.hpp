#pragma once
// The coordinator's take over the real capture controller: the package in the projects
// folder, the screen, the chosen microphone, camera and sound, and the input logs.
#include "app/shell/capture_take.hpp"

namespace qm {

// Makes takes with the sound server and cameras of this computer, connected once on first
// use and shared by every take of the run.
CaptureTakeFactory controllerTakeFactory();

}  // namespace qm
