#pragma once
// Hot keys where the windowing system lends no program the whole keyboard (a Wayland desktop
// whose portal has no global shortcuts): the combinations work while one of the program's own
// windows has the keyboard focus, caught before the focused control sees them.
#include <map>
#include <memory>

#include "platform/input/hotkey_grabber.hpp"

namespace qm {

// A grabber that claims every combination within this application. Presses are reported on
// the main thread. Needs a running QApplication.
std::unique_ptr<HotkeyGrabber> makeWindowShortcutGrabber();

}  // namespace qm
