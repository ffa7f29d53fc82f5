#pragma once
// Global hot keys on a Wayland desktop whose portal offers them: org.freedesktop.portal.
// GlobalShortcuts binds each hot key in a session of the program's own, the desktop (and the
// user, in its own settings) decides the key that triggers it, and every press comes back as a
// signal. Where the portal lacks the interface (xdg-desktop-portal before 1.17 on GNOME) the
// program's windows catch the keys themselves instead.
#include <memory>

#include "platform/input/hotkey_grabber.hpp"

namespace qm {

// Whether the session bus's desktop portal offers global shortcuts. Asks the user nothing.
bool globalShortcutsPortalAvailable();

// A grabber that binds through the portal; presses are reported on the grabber's own thread.
// Not available when the portal cannot be reached.
std::unique_ptr<HotkeyGrabber> makePortalShortcutGrabber();

// The trigger the portal is asked for, in the shortcuts' own notation ("CTRL+SHIFT+R").
std::string portalTriggerText(const KeyCombo& combo);

}  // namespace qm
