#pragma once
// Where the pointer is and what the cursor looks like, as a take's cursor log reads them: one
// interface for each, read from the X11 display (x11_input.hpp) or from a screen-cast stream's
// cursor metadata on Wayland.
#include <cstdint>
#include <optional>
#include <vector>

#include "core/model/geometry.hpp"

namespace qm {

// The pointer position in global screen coordinates (pixels, origin top-left).
class PointerReader {
public:
    virtual ~PointerReader() = default;
    // Where the pointer is now; none when it cannot be asked.
    virtual std::optional<Point2> position() = 0;
};

// The cursor shown now. Pixels are premultiplied ARGB, one 32-bit value each (alpha in the
// high byte), rows top to bottom.
struct CursorImage {
    std::uint32_t serial = 0;  // changes whenever the cursor changes
    int width = 0;
    int height = 0;
    int hotspotX = 0;
    int hotspotY = 0;
    std::vector<std::uint32_t> argb;
};
class CursorImageReader {
public:
    virtual ~CursorImageReader() = default;
    // The current cursor image; none when it cannot be asked.
    virtual std::optional<CursorImage> current() = 0;
};

}  // namespace qm
