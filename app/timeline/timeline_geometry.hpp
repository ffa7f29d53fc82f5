#pragma once
// The timeline's one mapping between output seconds and x, its vertical layout of rows, its
// zoom and scroll, the ruler's tick spacing and where the playhead sits. Plain numbers, no
// widgets: every drawing, hit test and gesture of the timeline goes through this class.
#include <set>
#include <string>
#include <vector>

#include "editor/editor_types.hpp"

namespace qm {

struct TimelineRect {
    double x = 0, y = 0, w = 0, h = 0;
    double left() const { return x; }
    double right() const { return x + w; }
    double top() const { return y; }
    double bottom() const { return y + h; }
    double midY() const { return y + h / 2; }
    bool contains(double px, double py) const { return px >= x && px <= x + w && py >= y && py <= y + h; }
    friend bool operator==(const TimelineRect&, const TimelineRect&) = default;
};

struct TimelineRow {
    ExtraTrack track;
    TimelineRect rect;
    friend bool operator==(const TimelineRow&, const TimelineRow&) = default;
};

// Where the playhead goes after a time change.
struct PlayheadPlacement {
    double x = 0;
    bool hidden = false;
    bool paged = false;  // the view scrolled to follow playback and must be redrawn
    std::string text;    // the badge's time, with hundredths
    double badgeWidth = 0;
};

class TimelineGeometry {
public:
    static constexpr double headerWidth = 112;
    static constexpr double pad = 12;
    static constexpr double rulerHeight = 30;
    static constexpr double clipHeight = 64;
    static constexpr double zoomHeight = 40;
    static constexpr double extraHeight = 34;
    static constexpr double gap = 8;
    static constexpr double radius = 7;
    static constexpr double maxFactor = 60;
    static constexpr double timeZeroX = headerWidth + pad;      // 124
    static constexpr double clipTop = rulerHeight + gap;        // 38
    static constexpr double zoomTop = clipTop + clipHeight + gap;  // 110
    static constexpr double firstExtraTop = zoomTop + zoomHeight + gap;  // 158

    double width = 0;
    double height = 0;
    double zoomLevel = 0;  // 0: the whole project fits; 1: maxFactor times wider
    double scrollX = 0;    // points
    double duration = 1;   // the laid-out length, seconds (see layoutDuration)

    // The laid-out length of a project of `outputDuration` seconds: never below 0.1 s.
    static double layoutDuration(double outputDuration);

    double visibleSpan() const;
    double pointsPerSecond() const;
    double x(double t) const;
    double time(double x) const;  // not clamped
    double contentWidth() const;
    double largestScroll() const;
    void clampScroll();
    // Zooms to `level` (clamped to 0...1) keeping the time under `anchorX` in place.
    void setZoom(double level, double anchorX);
    // The zoom change of a "factor" request: a factor of 1.4 raises the level by ~0.082.
    static double levelStep(double factor);

    static TimelineRect clipRow(double width) { return {0, clipTop, width, clipHeight}; }
    static TimelineRect zoomRow(double width) { return {0, zoomTop, width, zoomHeight}; }
    TimelineRect clipRow() const { return clipRow(width); }
    TimelineRect zoomRow() const { return zoomRow(width); }
    // The optional rows shown, in the fixed order layouts, masks, callouts, keystrokes.
    std::vector<TimelineRow> rows(const std::set<ExtraTrack>& visible, bool hasCamera) const;

    // The ruler's tick interval in seconds: the first of the fixed steps that leaves at least
    // 90 points between ticks, 3600 s when none does.
    double tickInterval() const;

    // Places the playhead for output time `t`; while `follow` is set (playing, no drag) a
    // playhead outside 12...0.92 W pages the view so it sits at 0.15 W.
    PlayheadPlacement placePlayhead(double t, bool follow);
    static double badgeWidth(const std::string& text) { return double(text.size()) * 6.6 + 12; }
};

}  // namespace qm
