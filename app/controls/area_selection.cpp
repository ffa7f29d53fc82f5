#include "app/controls/area_selection.hpp"

#include <cmath>
#include <cstdio>

namespace qm {

namespace {

// Which edge a handle moves per axis: -1 the min edge, +1 the max edge, 0 none.
struct HandleEdges {
    int x;
    int y;
};
constexpr std::array<HandleEdges, 8> kHandleEdges{{
    {-1, -1}, {0, -1}, {1, -1},  // bottom left, bottom middle, bottom right
    {-1, 0},  {1, 0},            // middle left, middle right
    {-1, 1},  {0, 1},  {1, 1},   // top left, top middle, top right
}};

bool contains(const Rect2& r, const Point2& p) {
    return p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height;
}

Rect2 inset(const Rect2& r, double d) { return {r.x + d, r.y + d, r.width - 2 * d, r.height - 2 * d}; }

Rect2 intersect(const Rect2& a, const Rect2& b) {
    const double x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const double x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    if (x1 < x0 || y1 < y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

std::string trimmed(double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.10g", v);
    return buffer;
}

}  // namespace

Point2 viewPointFromWidget(const Point2& widget, double screenHeight) { return {widget.x, screenHeight - widget.y}; }
Point2 widgetPointFromView(const Point2& view, double screenHeight) { return {view.x, screenHeight - view.y}; }
Rect2 widgetRectFromView(const Rect2& v, double screenHeight) {
    return {v.x, screenHeight - (v.y + v.height), v.width, v.height};
}
Rect2 viewRectFromWidget(const Rect2& w, double screenHeight) {
    return {w.x, screenHeight - (w.y + w.height), w.width, w.height};
}

std::string rectText(const Rect2& r) {
    return "{{" + trimmed(r.x) + ", " + trimmed(r.y) + "}, {" + trimmed(r.width) + ", " + trimmed(r.height) + "}}";
}

std::optional<Rect2> parseRectText(const std::string& text) {
    double v[4];
    char close = 0;
    if (std::sscanf(text.c_str(), " {{ %lf , %lf } , { %lf , %lf }%c", &v[0], &v[1], &v[2], &v[3], &close) != 5 ||
        close != '}')
        return std::nullopt;
    for (double x : v)
        if (!std::isfinite(x)) return std::nullopt;
    return Rect2{v[0], v[1], v[2], v[3]};
}

std::string displaySubtitle(const std::string& name, const Size2& points, double scale) {
    const auto px = [&](double v) { return std::to_string(static_cast<long long>(v * scale)); };
    return name + " \u00b7 " + px(points.width) + " \u00d7 " + px(points.height);
}

std::string sizeBadgeText(const Size2& s) {
    return std::to_string(static_cast<long long>(s.width)) + " \u00d7 " + std::to_string(static_cast<long long>(s.height));
}

std::optional<Rect2> AreaSelection::validSavedArea(const std::optional<std::string>& text) const {
    if (!text) return std::nullopt;
    const std::optional<Rect2> r = parseRectText(*text);
    if (!r || r->width < kMinimumAreaSide || r->height < kMinimumAreaSide) return std::nullopt;
    if (r->x < 0 || r->y < 0 || r->x + r->width > bounds_.width || r->y + r->height > bounds_.height) return std::nullopt;
    return r;
}

std::array<Rect2, 8> AreaSelection::handleRects(const Rect2& a) {
    std::array<Rect2, 8> rects;
    for (std::size_t i = 0; i < 8; ++i) {
        const double cx = a.x + a.width * (kHandleEdges[i].x + 1) / 2.0;
        const double cy = a.y + a.height * (kHandleEdges[i].y + 1) / 2.0;
        rects[i] = {cx - kHandleSize / 2, cy - kHandleSize / 2, kHandleSize, kHandleSize};
    }
    return rects;
}

Rect2 AreaSelection::clip(const Rect2& r) const { return intersect(r, {0, 0, bounds_.width, bounds_.height}); }

void AreaSelection::mouseDown(const Point2& p) {
    if (area_) {
        const auto handles = handleRects(*area_);
        for (int i = 0; i < 8; ++i) {
            if (contains(inset(handles[i], -kHandleHitMargin), p)) {
                gesture_ = Gesture::resizing;
                handle_ = i;
                startArea_ = *area_;
                return;
            }
        }
        if (contains(*area_, p)) {
            gesture_ = Gesture::moving;
            start_ = p;
            startArea_ = *area_;
            return;
        }
    }
    area_.reset();
    gesture_ = Gesture::creating;
    start_ = p;
}

void AreaSelection::mouseDragged(const Point2& p) {
    switch (gesture_) {
    case Gesture::none: return;
    case Gesture::creating:
        area_ = clip({std::min(p.x, start_.x), std::min(p.y, start_.y), std::abs(p.x - start_.x), std::abs(p.y - start_.y)});
        return;
    case Gesture::moving: {
        const Rect2 m{startArea_.x + p.x - start_.x, startArea_.y + p.y - start_.y, startArea_.width, startArea_.height};
        area_ = Rect2{std::min(bounds_.width - m.width, std::max(0.0, m.x)),
                      std::min(bounds_.height - m.height, std::max(0.0, m.y)), m.width, m.height};
        return;
    }
    case Gesture::resizing: {
        const Rect2& a = startArea_;
        double x0 = a.x, x1 = a.x + a.width, y0 = a.y, y1 = a.y + a.height;
        const HandleEdges e = kHandleEdges[static_cast<std::size_t>(handle_)];
        if (e.x < 0) x0 = std::min(p.x, x1 - kMinimumAreaSide);
        if (e.x > 0) x1 = std::max(p.x, x0 + kMinimumAreaSide);
        if (e.y < 0) y0 = std::min(p.y, y1 - kMinimumAreaSide);
        if (e.y > 0) y1 = std::max(p.y, y0 + kMinimumAreaSide);
        area_ = clip({x0, y0, x1 - x0, y1 - y0});
        return;
    }
    }
}

void AreaSelection::mouseUp() {
    gesture_ = Gesture::none;
    if (!area_) return;
    if (area_->width < kMinimumAreaSide || area_->height < kMinimumAreaSide)
        area_.reset();
    else
        area_ = snapped(*area_);
}

Rect2 AreaSelection::snapped(const Rect2& r) const {
    const auto side = [&](double points) {
        long long pixels = std::llround(points * scale_);
        pixels -= pixels % 2;
        const double snappedPoints = static_cast<double>(pixels) / scale_;
        return snappedPoints <= kMinimumAreaSide ? kMinimumAreaSide : snappedPoints;
    };
    return {std::round(r.x), std::round(r.y), side(r.width), side(r.height)};
}

void AreaSelection::applySize(int width, int height) {
    if (!area_) return;
    const Rect2 sized{area_->x, area_->y, std::max<double>(kMinimumAreaSide, width), std::max<double>(kMinimumAreaSide, height)};
    area_ = snapped(clip(sized));
}

std::optional<Rect2> AreaSelection::controlsFrame(const Size2& bar) const {
    if (!area_) return std::nullopt;
    const Rect2& a = *area_;
    double y = a.y - bar.height - 12;
    if (y < 10) y = a.y + 10;
    double x = std::max(10.0, a.x + a.width / 2 - bar.width / 2);
    x = std::min(x, bounds_.width - bar.width - 10);
    return Rect2{x, y, bar.width, bar.height};
}

std::optional<Rect2> AreaSelection::targetRect() const {
    if (!area_) return std::nullopt;
    return Rect2{area_->x, bounds_.height - (area_->y + area_->height), area_->width, area_->height};
}

bool AreaSelection::overArea(const Point2& p) const {
    if (!area_) return false;
    for (const Rect2& h : handleRects(*area_))
        if (contains(inset(h, -kHandleHitMargin), p)) return true;
    return contains(*area_, p);
}

}  // namespace qm
