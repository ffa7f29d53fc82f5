// Editing operations of the callout track, and numbered step badges from the clicks.
// Callouts are stored in source time; the operations take output times and go through the
// shared placing, moving and resizing of segment tracks.
#include <algorithm>

#include "core/model/project.hpp"
#include "core/motion/timeline_mapper.hpp"
#include "core/package/cursor_log.hpp"
#include "core/package/element_log.hpp"

namespace qm {
namespace {

constexpr double kNewCalloutLength = 3.0;  // output seconds
constexpr double kMinCalloutLength = 0.4;  // output seconds, for adding and resizing
constexpr Rect2 kDefaultCalloutRect{0.4, 0.4, 0.2, 0.12};

// Step badges.
constexpr double kBadgeClickSpacing = 0.6;  // a closer click gets no badge of its own
constexpr double kBadgeLead = 0.25;         // a badge appears this long before its click
constexpr double kBadgeHold = 2.6;          // and stays this long after it
constexpr double kBadgeMinHold = 0.5;       // but at least this long
constexpr double kElementWindow = 0.12;     // seconds between a click and its element hit

void sortByStart(std::vector<CalloutSegment>& callouts) {
    std::stable_sort(callouts.begin(), callouts.end(),
                     [](const CalloutSegment& a, const CalloutSegment& b) { return a.start < b.start; });
}

std::string defaultText(CalloutKind kind) {
    switch (kind) {
        case CalloutKind::label: return "Click here";
        case CalloutKind::box: return "Look here";
        case CalloutKind::badge:
        case CalloutKind::arrow: return "";
    }
    return "";
}

}  // namespace

std::optional<Uuid> Project::addCalloutAtOutput(double t, CalloutKind kind, Point2 point) {
    const auto slot = placement(callouts, t, kNewCalloutLength, kMinCalloutLength, TimelineMapper(clips));
    if (!slot) return std::nullopt;

    std::int64_t number = 1;
    for (const CalloutSegment& c : callouts)
        if (c.kind == CalloutKind::badge) number = std::max(number, c.number + 1);

    CalloutSegment callout;
    callout.id = Uuid::random();
    callout.start = slot->start;
    callout.end = slot->end;
    callout.kind = kind;
    callout.number = number;
    callout.text = defaultText(kind);
    callout.point = point;
    callout.rect = Rect2(point.x - 0.1, point.y - 0.06, 0.2, 0.12);
    callout.color = std::nullopt;
    callout.isEnabled = true;
    const Uuid id = callout.id;
    callouts.push_back(std::move(callout));
    sortByStart(callouts);
    return id;
}

void Project::updateCallout(const Uuid& id, const std::function<void(CalloutSegment&)>& edit) {
    const auto it = std::find_if(callouts.begin(), callouts.end(), [&](const CalloutSegment& c) { return c.id == id; });
    if (it != callouts.end() && edit) edit(*it);
}

void Project::moveCallout(const Uuid& id, double toOutputStart) {
    callouts = moved(std::move(callouts), id, toOutputStart, TimelineMapper(clips));
}

void Project::resizeCallout(const Uuid& id, ClipEdge edge, double toOutput) {
    callouts = resized(std::move(callouts), id, edge, toOutput, kMinCalloutLength, TimelineMapper(clips));
}

void Project::removeCallout(const Uuid& id) {
    std::erase_if(callouts, [&](const CalloutSegment& c) { return c.id == id; });
}

void Project::addStepBadges(const std::vector<ClickEvent>& clicks, const std::vector<ElementHit>& elements) {
    const TimelineMapper timeline = TimelineMapper(clips);
    std::vector<ClickEvent> primary;
    std::copy_if(clicks.begin(), clicks.end(), std::back_inserter(primary),
                 [](const ClickEvent& c) { return c.button == 0; });
    std::stable_sort(primary.begin(), primary.end(), [](const ClickEvent& a, const ClickEvent& b) { return a.t < b.t; });

    std::vector<ClickEvent> kept;
    for (const ClickEvent& c : primary) {
        if (!timeline.outputAtSource(c.t)) continue;
        if (!(c.x >= 0 && c.x <= 1 && c.y >= 0 && c.y <= 1)) continue;
        if (!kept.empty() && !(c.t - kept.back().t >= kBadgeClickSpacing)) continue;
        kept.push_back(c);
    }

    std::erase_if(callouts, [](const CalloutSegment& c) { return c.kind == CalloutKind::badge; });

    for (std::size_t i = 0; i < kept.size(); ++i) {
        const ClickEvent& c = kept[i];
        const double nextBound = i + 1 < kept.size() ? kept[i + 1].t - kBadgeLead : sourceDuration;
        const auto element = ElementHit::nearest(c.t, elements, kElementWindow);

        CalloutSegment badge;
        badge.id = Uuid::random();
        badge.start = std::max(0.0, c.t - kBadgeLead);
        badge.end = std::min(std::max(std::min(c.t + kBadgeHold, nextBound), c.t + kBadgeMinHold), sourceDuration);
        badge.kind = CalloutKind::badge;
        badge.number = static_cast<std::int64_t>(i) + 1;
        badge.text = "";
        badge.point = element ? Point2{element->rect.x, element->rect.y} : Point2{c.x, c.y};
        badge.rect = kDefaultCalloutRect;
        badge.color = std::nullopt;
        badge.isEnabled = true;
        callouts.push_back(std::move(badge));
    }
    sortByStart(callouts);
}

}  // namespace qm
