#include "core/editing/ai_zoom_plan.hpp"

#include <algorithm>
#include <cmath>

#include "core/model/project.hpp"
#include "core/model/text_cleaning.hpp"
#include "core/package/cursor_log.hpp"

namespace qm {
namespace {

struct Ordered {
    double start;
    double end;
    const AIZoomSuggestion* suggestion;
};

double sanitizedLevel(double level) {
    double v;
    if (!std::isfinite(level)) v = 2.0;
    else if (level <= AIZoomSanitizer::levelRange.lowerBound) v = AIZoomSanitizer::levelRange.lowerBound;
    else v = std::min(level, AIZoomSanitizer::levelRange.upperBound);
    return std::round(v * 10) / 10;  // halves away from zero
}

double sanitizedCoordinate(double v) {
    if (!std::isfinite(v)) v = 0.5;
    return std::clamp(v, 0.0, 1.0);
}

}  // namespace

std::vector<ZoomSegment> AIZoomSanitizer::segments(const AIZoomPlan& plan, double duration,
                                                   const std::vector<ClickEvent>& clicks) {
    std::vector<Ordered> ordered;
    ordered.reserve(plan.zooms.size());
    for (const AIZoomSuggestion& s : plan.zooms) {
        if (!std::isfinite(s.start) || !std::isfinite(s.end)) continue;
        ordered.push_back({std::min(s.start, s.end), std::max(s.start, s.end), &s});
    }
    std::stable_sort(ordered.begin(), ordered.end(), [](const Ordered& a, const Ordered& b) { return a.start < b.start; });

    const double d = duration;
    std::vector<ZoomSegment> out;
    for (const Ordered& o : ordered) {
        // min(max(...)) so that a negative duration clamps to it, as everywhere else.
        double s = std::min(d, std::max(0.0, o.start));
        double e = std::min(d, std::max(0.0, o.end));
        if (e - s > maxDuration) e = s + maxDuration;
        if (e - s < minDuration) e = std::min(s + minDuration, d);
        if (!out.empty()) s = std::max(s, out.back().end);
        if (e - s < shortestKept) continue;

        std::int64_t n = 0;
        for (const ClickEvent& c : clicks)
            if (s <= c.t && c.t < e) ++n;

        const AIZoomSuggestion& g = *o.suggestion;
        ZoomSegment z;
        z.id = Uuid::random();
        z.start = s;
        z.end = e;
        z.mode = g.followCursor && n >= 1 ? ZoomMode::automatic : ZoomMode::manual;
        z.style = ZoomStyle::classic;
        z.origin = ZoomOrigin::ai;
        const std::string reason = trimmingWhitespaceAndNewlines(g.reason);
        if (!reason.empty()) z.note = characterPrefix(reason, noteLength);
        z.level = sanitizedLevel(g.level);
        z.focus = {sanitizedCoordinate(g.x), sanitizedCoordinate(g.y)};
        z.instant = false;
        z.lensSize = ZoomSegment::defaultLensSize;
        z.isEnabled = true;
        z.clickCount = n;
        z.isUserEdited = false;
        out.push_back(std::move(z));
    }
    return out;
}

Json JsonCodec<AIZoomSuggestion>::encode(const AIZoomSuggestion& v) {
    return JsonWriter()
        .set("start", v.start)
        .set("end", v.end)
        .set("level", v.level)
        .set("x", v.x)
        .set("y", v.y)
        .set("follow_cursor", v.followCursor)
        .set("reason", v.reason)
        .take();
}

AIZoomSuggestion JsonCodec<AIZoomSuggestion>::decode(const Json& j) {
    JsonReader r(j, "A zoom suggestion");
    const AIZoomSuggestion d;
    AIZoomSuggestion v;
    v.start = r.required<double>("start");
    v.end = r.required<double>("end");
    v.level = r.value("level", d.level);
    v.x = r.value("x", d.x);
    v.y = r.value("y", d.y);
    v.followCursor = r.value("follow_cursor", d.followCursor);
    v.reason = r.value("reason", d.reason);
    return v;
}

Json JsonCodec<AIZoomPlan>::encode(const AIZoomPlan& v) {
    return JsonWriter().set("zooms", v.zooms).set("summary", v.summary).take();
}

AIZoomPlan JsonCodec<AIZoomPlan>::decode(const Json& j) {
    JsonReader r(j, "The zoom plan");
    AIZoomPlan v;
    v.zooms = r.required<std::vector<AIZoomSuggestion>>("zooms");
    v.summary = r.optional<std::string>("summary");
    return v;
}

void Project::applyAIZooms(const AIZoomPlan& plan, const std::vector<ClickEvent>& clicks) {
    std::vector<ZoomSegment> kept;
    for (const ZoomSegment& z : zooms)
        if (z.isUserEdited || z.origin == ZoomOrigin::manual) kept.push_back(z);
    std::vector<ZoomSegment> result = kept;
    for (ZoomSegment segment : AIZoomSanitizer::segments(plan, sourceDuration, clicks)) {
        for (const ZoomSegment& c : kept) {
            if (!(segment.start < c.end && segment.end > c.start)) continue;
            if (c.start > segment.start) segment.end = c.start;
            else segment.start = std::max(segment.start, c.end);
        }
        // Also drops a segment whose start has passed its end.
        if (segment.end - segment.start >= AIZoomSanitizer::shortestKept) result.push_back(std::move(segment));
    }
    std::stable_sort(result.begin(), result.end(),
                     [](const ZoomSegment& a, const ZoomSegment& b) { return a.start < b.start; });
    zooms = std::move(result);
    normalize();
}

}  // namespace qm
