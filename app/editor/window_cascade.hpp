#pragma once
// Where a new editor window goes so that it never lies exactly over one already open: each
// open window at the wanted place moves the new one a step down and to the right, and a step
// that would leave the screen's free area starts again from its top-left corner.
#include <QPoint>
#include <QRect>

#include <vector>

namespace qm {

// The top-left corner for a window that wants `wanted`, given the top-left corners of the
// windows already open and the screen's free area. A window too large to step inside the area
// steps all the same (partly off it), rather than cover another.
QPoint cascadedTopLeft(const QRect& wanted, const std::vector<QPoint>& open, const QRect& available, int step = 28);

}  // namespace qm
