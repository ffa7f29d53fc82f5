#include "core/motion/canvas.hpp"

#include <cmath>

namespace qm {

double CanvasSpec::ratio(AspectMode aspect, double cropAspect) {
    return qm::ratio(aspect).value_or(cropAspect);
}

Size2 CanvasSpec::sizeWithShortSide(AspectMode aspect, double cropAspect, double shortSide) {
    const double r = ratio(aspect, cropAspect);
    auto even = [](double v) { return static_cast<double>(evenFloor(v)); };
    if (r >= 1) return {even(r * shortSide), even(shortSide)};
    return {even(shortSide), even(shortSide / r)};
}

Size2 CanvasSpec::sizeWithLongSide(AspectMode aspect, double cropAspect, double longSide) {
    const double r = ratio(aspect, cropAspect);
    auto even = [](double v) { return static_cast<double>(evenFloor(v)); };
    if (r >= 1) return {even(longSide), even(longSide / r)};
    return {even(r * longSide), even(longSide)};
}

Rect2 LayoutSolver::restFrame(const Size2& canvas, double padding, double cropAspect) {
    const double m = std::min(canvas.width, canvas.height) * padding;
    const double aw = canvas.width - 2 * m;
    const double ah = canvas.height - 2 * m;
    if (aw <= 0 || ah <= 0 || cropAspect <= 0) return {m, m, aw, ah};
    if (aw / ah > cropAspect) return {m + (aw - cropAspect * ah) / 2, m, cropAspect * ah, ah};
    return {m, m + (ah - aw / cropAspect) / 2, aw, aw / cropAspect};
}

bool LayoutSolver::usesCoverMode(const LookSettings& look, double cropAspect) {
    if (!look.alwaysZoomed) return false;
    const auto r = qm::ratio(look.aspect);
    return r && std::abs(*r - cropAspect) > 0.001;
}

FrameFit LayoutSolver::frameFit(const LookSettings& look, double cropAspect) {
    if (!usesCoverMode(look, cropAspect)) return FrameFit{};
    const double r = CanvasSpec::ratio(look.aspect, cropAspect);
    const Size2 canvas = r >= 1 ? Size2{1000 * r, 1000} : Size2{1000, 1000 / r};
    const Rect2 f = restFrame(canvas, 0, cropAspect);
    FrameFit fit;
    fit.anchorOverFrame = {canvas.width / f.width, canvas.height / f.height};
    fit.baseScale = std::max(fit.anchorOverFrame.width, fit.anchorOverFrame.height);
    fit.followCursorAtRest = true;
    return fit;
}

Rect2 LayoutSolver::zoomRect(const Rect2& frame, const Rect2& anchor, double scale, const Point2& focus) {
    const double zw = frame.width * scale;
    const double zh = frame.height * scale;
    if (zw <= 0 || zh <= 0) return frame;
    const double rx = anchor.width / zw;
    const double ry = anchor.height / zh;
    const double cx = rx >= 1 ? 0.5 : std::min(1 - rx / 2, std::max(focus.x, rx / 2));
    const double cy = ry >= 1 ? 0.5 : std::min(1 - ry / 2, std::max(focus.y, ry / 2));
    return {anchor.x + anchor.width / 2 - cx * zw, anchor.y + anchor.height / 2 - cy * zh, zw, zh};
}

}  // namespace qm
