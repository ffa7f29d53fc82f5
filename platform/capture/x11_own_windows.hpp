#pragma once
// Where one program's windows are while they run under XWayland: the X server places them in
// the desktop's own coordinates (when the monitor is not scaled), so a take through the
// desktop's screen sharing can leave them out as an X11 take does.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/model/geometry.hpp"

namespace qm {

struct X11WindowPlace {
    std::uint32_t window = 0;  // the program's window
    Rect2 frame;               // what it covers on the screen, the window manager's frame included
};

class X11OwnWindows {
public:
    virtual ~X11OwnWindows() = default;
    // The viewable windows of process `pid`, bottom of the stack first.
    virtual std::vector<X11WindowPlace> places(std::int64_t pid) = 0;
};

// The X server named by DISPLAY; null when there is none.
std::unique_ptr<X11OwnWindows> openX11OwnWindows();

}  // namespace qm
