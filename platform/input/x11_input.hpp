#pragma once
// The pointer, mouse buttons, keys and cursor image of the X11 display, as the input logs of
// a take need them. Each reader opens its own connection to the display named by DISPLAY,
// so that it can run on its own thread. Every opener answers null when there is no X server
// (or, for raw input, no XInput 2.2): the take then simply has no such log.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/model/geometry.hpp"
#include "platform/input/pointer_readers.hpp"
#include "platform/input/raw_input.hpp"

namespace qm {

// The X11 display's pointer and its cursor images (pointer_readers.hpp).
std::unique_ptr<PointerReader> openX11Pointer();
std::unique_ptr<CursorImageReader> openX11CursorImages();

// XInput 2 raw events of the whole display (synthetic XTEST input included), stamped on
// arrival; null without XInput 2.2.
std::unique_ptr<RawInputMonitor> openX11RawInput(RawInputHandler handler);

// Whether the display offers XInput 2.2 raw events (what key logging needs).
bool x11RawInputAvailable();

// A window's frame in global screen coordinates (its position on the root window and its
// size), on a connection of its own; none when the window is gone.
std::function<std::optional<Rect2>(std::uint32_t windowID)> openX11WindowFrames();

// The processes whose windows the window manager lists (_NET_CLIENT_LIST, each window's
// _NET_WM_PID), on a connection of its own; empty without a display.
std::set<std::int64_t> x11ClientProcesses();

// Keeps the screen saver from starting while held; released when destroyed.
class ScreenSaverHold {
public:
    virtual ~ScreenSaverHold() = default;
};
std::unique_ptr<ScreenSaverHold> holdX11ScreenSaver();

// Writes straight RGBA pixels (8 bits each, rows top to bottom) as a PNG file. False when
// the file cannot be written.
bool writeRGBAPNG(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba);

}  // namespace qm
