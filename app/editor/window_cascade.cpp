#include "app/editor/window_cascade.hpp"

#include <algorithm>
#include <cstdlib>

namespace qm {

namespace {

// A position within `range` steps of the area's start, counted round when it runs past.
int wrapped(int value, int start, int range) {
    const int offset = (value - start) % (range + 1);
    return start + (offset < 0 ? offset + range + 1 : offset);
}

// Another window within half a step hides one at `p` as good as exactly.
bool covered(const QPoint& p, const std::vector<QPoint>& open, int step) {
    return std::any_of(open.begin(), open.end(), [&](const QPoint& o) {
        return std::abs(o.x() - p.x()) < step / 2 && std::abs(o.y() - p.y()) < step / 2;
    });
}

}  // namespace

QPoint cascadedTopLeft(const QRect& wanted, const std::vector<QPoint>& open, const QRect& available, int step) {
    const auto covered = [&](const QPoint& p) { return qm::covered(p, open, step); };
    const int roomX = available.width() - wanted.width();
    const int roomY = available.height() - wanted.height();
    const bool wraps = roomX >= step && roomY >= step;
    const auto inside = [&](const QPoint& q) {
        return q.x() >= available.x() && q.y() >= available.y() &&
               q.x() + wanted.width() <= available.x() + available.width() &&
               q.y() + wanted.height() <= available.y() + available.height();
    };
    QPoint p = wanted.topLeft();
    for (std::size_t k = 0; k <= open.size() && covered(p); ++k) {
        p += QPoint(step, step);
        if (!inside(p) && wraps) p = QPoint(wrapped(p.x(), available.x(), roomX), wrapped(p.y(), available.y(), roomY));
    }
    // Where the room is hardly more than a step, going round lands back beside the window it
    // left: the first free step from the area's top-left corner serves instead.
    if (covered(p) && wraps)
        for (QPoint q = available.topLeft(); inside(q); q += QPoint(step, step))
            if (!covered(q)) return q;
    return p;
}

QRect cascadedGeometry(const QRect& wanted, const std::vector<QPoint>& open, const QRect& available,
                       const QSize& minimum, int step) {
    QRect place = wanted;
    if (covered(wanted.topLeft(), open, step)) {
        place.setWidth(std::max(minimum.width(), std::min(wanted.width(), available.width() - step)));
        place.setHeight(std::max(minimum.height(), std::min(wanted.height(), available.height() - step)));
    }
    place.moveTopLeft(cascadedTopLeft(place, open, available, step));
    return place;
}

QSize minimumOnScreen(const QSize& minimum, const QMargins& frame, const QRect& available) {
    const QRect inside = available.marginsRemoved(frame);
    return QSize(std::max(1, std::min(minimum.width(), inside.width())), std::max(1, std::min(minimum.height(), inside.height())));
}

QRect fittedOnScreen(const QRect& wanted, const QMargins& frame, const QRect& available, const QSize& least) {
    const QRect inside = available.marginsRemoved(frame);
    const QSize minimum = minimumOnScreen(least, frame, available);
    const int width = std::max(minimum.width(), std::min(wanted.width(), inside.width()));
    const int height = std::max(minimum.height(), std::min(wanted.height(), inside.height()));
    // Moved in from the right and bottom first, so that a window larger than the area keeps its
    // title bar and its left edge on the screen.
    const int x = std::max(inside.left(), std::min(wanted.x(), inside.left() + inside.width() - width));
    const int y = std::max(inside.top(), std::min(wanted.y(), inside.top() + inside.height() - height));
    return QRect(x, y, width, height);
}

}  // namespace qm
