#include "app/timeline/timeline_geometry.hpp"

#include <algorithm>
#include <cmath>

#include "editor/editor_document.hpp"

namespace qm {

double TimelineGeometry::layoutDuration(double outputDuration) { return std::max(outputDuration, 0.1); }

double TimelineGeometry::visibleSpan() const { return std::max(width - 136, 10.0); }

double TimelineGeometry::pointsPerSecond() const {
    return visibleSpan() / duration * std::pow(maxFactor, zoomLevel);
}

double TimelineGeometry::x(double t) const { return timeZeroX + t * pointsPerSecond() - scrollX; }

double TimelineGeometry::time(double px) const { return (px - timeZeroX + scrollX) / pointsPerSecond(); }

double TimelineGeometry::contentWidth() const { return visibleSpan() * std::pow(maxFactor, zoomLevel); }

double TimelineGeometry::largestScroll() const { return std::max(contentWidth() - visibleSpan(), 0.0); }

void TimelineGeometry::clampScroll() { scrollX = std::min(std::max(scrollX, 0.0), largestScroll()); }

void TimelineGeometry::setZoom(double level, double anchorX) {
    const double anchorTime = time(anchorX);
    zoomLevel = std::clamp(std::isfinite(level) ? level : zoomLevel, 0.0, 1.0);
    scrollX = anchorTime * pointsPerSecond() + timeZeroX - anchorX;
    clampScroll();
}

double TimelineGeometry::levelStep(double factor) { return std::log(factor) / std::log(maxFactor); }

std::vector<TimelineRow> TimelineGeometry::rows(const std::set<ExtraTrack>& visible, bool hasCamera) const {
    std::vector<TimelineRow> out;
    double y = firstExtraTop;
    for (ExtraTrack track : {ExtraTrack::layouts, ExtraTrack::masks, ExtraTrack::callouts, ExtraTrack::keystrokes}) {
        if (!visible.contains(track)) continue;
        if (track == ExtraTrack::layouts && !hasCamera) continue;
        out.push_back({track, {0, y, width, extraHeight}});
        y += extraHeight + gap;
    }
    return out;
}

double TimelineGeometry::tickInterval() const {
    const double spacing = 90 / pointsPerSecond();
    for (double step : {0.1, 0.25, 0.5, 1.0, 2.0, 5.0, 10.0, 15.0, 30.0, 60.0, 120.0, 300.0, 600.0, 1200.0})
        if (step >= spacing) return step;
    return 3600;
}

PlayheadPlacement TimelineGeometry::placePlayhead(double t, bool follow) {
    PlayheadPlacement p;
    p.x = x(t);
    if (follow && (p.x < 12 || p.x > 0.92 * width)) {
        scrollX += p.x - 0.15 * width;
        clampScroll();
        p.paged = true;
        p.x = x(t);
    }
    p.text = formatTime(t, true);
    p.badgeWidth = badgeWidth(p.text);
    p.hidden = p.x < headerWidth || p.x > width - 4;
    return p;
}

}  // namespace qm
