#include "editor/frame_aim.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/model/zoom_level.hpp"

namespace qm::FrameAim {

Rect2 fitFrame(std::optional<Size2> imagePixels, Size2 offered) {
    const double aspect = imagePixels ? imagePixels->width / std::max(imagePixels->height, 1.0) : 16.0 / 9.0;
    const double w = offered.width, h = offered.height;
    const Size2 size = h < w / aspect ? Size2{aspect * h, h} : Size2{w, w / aspect};
    return {(w - size.width) / 2, (h - size.height) / 2, size.width, size.height};
}

Rect2 drawnArea(double f, Point2 center, Size2 frame) {
    const double width = f * frame.width, height = f * frame.height;
    auto clampAxis = [](double c, double half, double side) { return std::clamp(c, half, std::max(half, side - half)); };
    const double cx = clampAxis(center.x * frame.width, width / 2, frame.width);
    const double cy = clampAxis(center.y * frame.height, height / 2, frame.height);
    return {cx - width / 2, cy - height / 2, width, height};
}

std::string zoomLabel(double fraction) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f×", shownZoomLevel(1 / std::max(fraction, 0.01)));
    return text;
}

double snap(double value, bool modifierHeld) {
    if (modifierHeld) return value;
    for (double target : {0.5, 1.0 / 3, 2.0 / 3})
        if (std::abs(value - target) < 0.02) return target;
    return value;
}

std::optional<int> grabbedCorner(const Rect2& r, Size2 frame, Point2 start) {
    const double left = r.x * frame.width, top = r.y * frame.height;
    const double right = (r.x + r.width) * frame.width, bottom = (r.y + r.height) * frame.height;
    const Point2 corners[4] = {{left, top}, {right, top}, {left, bottom}, {right, bottom}};
    for (int i = 0; i < 4; ++i)
        if (std::hypot(corners[i].x - start.x, corners[i].y - start.y) < grabDistance) return i;
    return std::nullopt;
}

Rect2 dragRect(const Rect2& s, std::optional<int> corner, Point2 translation, Size2 frame,
               std::optional<double> aspect) {
    const double tx = frame.width > 0 ? translation.x / frame.width : 0;
    const double ty = frame.height > 0 ? translation.y / frame.height : 0;
    if (!corner) {
        return {std::clamp(s.x + tx, 0.0, std::max(0.0, 1 - s.width)),
                std::clamp(s.y + ty, 0.0, std::max(0.0, 1 - s.height)), s.width, s.height};
    }
    double left = s.x, top = s.y, right = s.x + s.width, bottom = s.y + s.height;
    const int c = *corner;
    if (c == 0 || c == 2) left = std::min(s.x + tx, right - minimumSide);
    if (c == 1 || c == 3) right = std::max(right + tx, s.x + minimumSide);
    if (c == 0 || c == 1) top = std::min(s.y + ty, bottom - minimumSide);
    if (c == 2 || c == 3) bottom = std::max(bottom + ty, s.y + minimumSide);
    left = std::max(left, 0.0);
    top = std::max(top, 0.0);
    double width = std::min(right, 1.0) - left;
    double height = std::min(bottom, 1.0) - top;
    if (aspect && *aspect > 0 && frame.height > 0 && frame.width > 0) {
        // Height follows width; where that would pass the bottom edge, the width is fitted to
        // the height instead, so the kept pixels always have the ratio. A left corner keeps
        // the right edge where it is.
        const double heightPerWidth = (frame.width / frame.height) / *aspect;
        height = width * heightPerWidth;
        if (height > 1 - top) {
            height = 1 - top;
            const double fitted = height / heightPerWidth;
            if (c == 0 || c == 2) left += width - fitted;
            width = fitted;
        }
    }
    return {left, top, width, height};
}

}  // namespace qm::FrameAim
