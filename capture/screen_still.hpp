#pragma once
// The screen as it looks now, for the overlays a user chooses a display or an area on. On a
// Wayland desktop no program sees another's pixels, so the picture is the first frame of a
// short screen-sharing session: the desktop restores the screen shared last (its token kept in
// `settings`, as a take keeps it) or asks once, and the take that follows restores that choice.
#include <chrono>
#include <memory>

#include "capture/take_settings.hpp"
#include "platform/capture/portal_screen.hpp"

namespace qm {

// The first frame of the shared screen, or null when the desktop shared nothing or sent no
// frame within `wait`. Never throws.
std::shared_ptr<PixelBuffer> sharedScreenStill(TakeSettings settings, std::chrono::milliseconds wait,
                                               PortalOptions options = {});

}  // namespace qm
