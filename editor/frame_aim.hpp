#pragma once
// The geometry of aiming at a still frame: fitting the frame into the offered space, the
// drawn zoom area, grabbing a rectangle's corners and dragging them, and snapping to the
// middle and thirds. Frame points are the frame's own coordinates (W × H).
#include <optional>
#include <string>

#include "core/model/geometry.hpp"

namespace qm::FrameAim {

constexpr double grabDistance = 14;  // points from a corner or handle that grab it
constexpr double minimumSide = 0.03;

// The frame's rectangle centred in `offered`, with the image's proportions (16/9 without an
// image; a height under 1 counts as 1).
Rect2 fitFrame(std::optional<Size2> imagePixels, Size2 offered);

// The drawn zoom area of fraction f around `center` (fractions), in frame points, kept
// inside the frame.
Rect2 drawnArea(double fraction, Point2 center, Size2 frame);
// "2.0×" for 0.5.
std::string zoomLabel(double fraction);

// 0.5, 1/3 and 2/3 catch values closer than 0.02 (in that order) unless the modifier is held.
double snap(double value, bool modifierHeld = false);

// The corner of `rect` (fractions) within 14 points of `start`: 0 top-left, 1 top-right,
// 2 bottom-left, 3 bottom-right; absent when none.
std::optional<int> grabbedCorner(const Rect2& rect, Size2 frame, Point2 start);
// The rectangle after a drag by `translation` (points) from `dragStart` (fractions): moved
// when no corner is held, else that corner dragged; `aspect` fixes width / height in pixels:
// the height follows the width, and where the frame is too low for that the width shrinks.
Rect2 dragRect(const Rect2& dragStart, std::optional<int> corner, Point2 translation, Size2 frame,
               std::optional<double> aspect = std::nullopt);

}  // namespace qm::FrameAim
