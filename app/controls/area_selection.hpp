#pragma once
// The geometry of the selection overlay on one screen, without a display: the dragged,
// moved and resized area with its eight handles, snapping to even pixel sizes, the size
// fields' resize, where the size bar sits, the stored last area and its text form, and the
// conversions between the widget's y-down pixels and the y-up "view space" the area is
// kept in (origin at the screen's bottom-left corner, as the stored last areas are).
#include <array>
#include <optional>
#include <string>

#include "core/model/geometry.hpp"

namespace qm {

inline constexpr double kMinimumAreaSide = 64;
inline constexpr double kHandleSize = 12;
inline constexpr double kHandleHitMargin = 4;

// A point of a widget covering the screen (y down) in view space (y up), and back.
Point2 viewPointFromWidget(const Point2& widget, double screenHeight);
Point2 widgetPointFromView(const Point2& view, double screenHeight);
// A view-space rectangle as the widget draws it (top-left origin), and back.
Rect2 widgetRectFromView(const Rect2& view, double screenHeight);
Rect2 viewRectFromWidget(const Rect2& widget, double screenHeight);

// A rectangle in the "{{x, y}, {w, h}}" text form of stored last areas, and its parse.
std::string rectText(const Rect2& rect);
std::optional<Rect2> parseRectText(const std::string& text);

// "Name · 3024 × 1964": the screen's pixels are its size in points times its scale.
std::string displaySubtitle(const std::string& name, const Size2& points, double scale);
// "64 × 80", whole points, fraction cut off.
std::string sizeBadgeText(const Size2& size);

class AreaSelection {
public:
    enum class Gesture { none, creating, moving, resizing };

    AreaSelection(Size2 bounds, double scale) : bounds_(bounds), scale_(scale) {}

    const std::optional<Rect2>& area() const { return area_; }
    void setArea(std::optional<Rect2> area) { area_ = area; }
    Gesture gesture() const { return gesture_; }
    const Size2& bounds() const { return bounds_; }

    // The saved area, when it is at least 64 x 64 and lies wholly on the screen.
    std::optional<Rect2> validSavedArea(const std::optional<std::string>& text) const;

    // Mouse handling in view space. Down answers whether the area controls must hide.
    void mouseDown(const Point2& p);
    void mouseDragged(const Point2& p);
    void mouseUp();

    // The eight handle squares, bottom-left first (see the table in the .cpp).
    static std::array<Rect2, 8> handleRects(const Rect2& area);
    // Whole-point origin, even pixel sizes at the screen's scale, at least 64 points a side.
    Rect2 snapped(const Rect2& rect) const;
    // The size fields' Return: origin kept, at least 64 a side, clipped to the screen, snapped.
    void applySize(int width, int height);
    // Where the size bar of `barSize` sits (view space) for the current area.
    std::optional<Rect2> controlsFrame(const Size2& barSize) const;
    // The area as a capture target takes it: from the screen's top-left corner, y down.
    std::optional<Rect2> targetRect() const;
    // Whether the pointer is over the area or one of its handles (for the cursor).
    bool overArea(const Point2& p) const;

private:
    Rect2 clip(const Rect2& r) const;

    Size2 bounds_;
    double scale_ = 1;
    std::optional<Rect2> area_;
    Gesture gesture_ = Gesture::none;
    Point2 start_;
    Rect2 startArea_;
    int handle_ = -1;
};

}  // namespace qm
