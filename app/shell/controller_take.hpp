#pragma once
// The coordinator's take over the real capture controller: the package in the projects
// folder, the screen, the chosen microphone, camera and sound, and the input logs.
#include <cstdint>

#include "app/shell/capture_take.hpp"

namespace qm {

// Makes takes with the sound server and cameras of this computer, connected once on first
// use and shared by every take of the run.
CaptureTakeFactory controllerTakeFactory();

// True while the X server lists the window among the on-screen windows; false without a
// display.
bool windowOnScreen(std::uint32_t windowID);

}  // namespace qm
