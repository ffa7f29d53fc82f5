#pragma once
// Where a new editor window goes so that it never lies exactly over one already open: each
// open window at the wanted place moves the new one a step down and to the right, and a step
// that would leave the screen's free area starts again from its top-left corner.
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <vector>

namespace qm {

// The top-left corner for a window that wants `wanted`, given the top-left corners of the
// windows already open and the screen's free area. A window too large to step inside the area
// steps all the same (partly off it), rather than cover another.
QPoint cascadedTopLeft(const QRect& wanted, const std::vector<QPoint>& open, const QRect& available, int step = 28);

// The place and size for a window that wants `wanted`: where it would lie over another window
// and is too large to step aside inside the free area, it is first made smaller (never below
// `minimum`) so that the step keeps it whole on the screen; then it steps as above.
QRect cascadedGeometry(const QRect& wanted, const std::vector<QPoint>& open, const QRect& available,
                       const QSize& minimum, int step = 28);

// The window's own area `wanted` made smaller (never below `minimum`, unless the screen itself
// is smaller) and moved as little as needed so that, with the window manager's `frame` around
// it, it lies in the screen's free area: a size remembered from a larger screen, or a default
// the size of the screen, would otherwise run off its edges.
QRect fittedOnScreen(const QRect& wanted, const QMargins& frame, const QRect& available, const QSize& minimum);
// The smallest size a window may take on a screen: `minimum`, or less where the screen's free
// area within the window manager's `frame` is smaller, so that no window is ever taller or
// wider than its screen.
QSize minimumOnScreen(const QSize& minimum, const QMargins& frame, const QRect& available);

}  // namespace qm
