// The timeline commands and the tidy-up actions of an editor document.
#include <algorithm>

#include "core/editing/element_zoom.hpp"
#include "editor/document_work.hpp"
#include "editor/editor_document.hpp"
#include "core/editing/auto_zoom.hpp"
#include "core/editing/dead_time.hpp"
#include "core/motion/timeline_mapper.hpp"

namespace qm {

namespace {

std::string plural(std::int64_t n, const std::string& word) {
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

}  // namespace

// ---- Timeline commands ------------------------------------------------------------------------

void EditorDocument::addZoom(ZoomStyle style, std::optional<double> at) {
    const double t = at.value_or(preview_->currentTime());
    std::optional<Uuid> id;
    const auto& clicks = assets_->cursorLog().clicks;
    edit(style == ZoomStyle::lens ? "Add Lens" : "Add Zoom", std::nullopt,
         [&](Project& p) { id = p.addZoomAtOutput(t, clicks, style); });
    if (id) {
        setSelection(Selection::zoom(*id));
    } else {
        setNotice("There's no room for a zoom here. Zooms can't overlap.");
    }
}

void EditorDocument::addMask(MaskKind kind, std::optional<double> at) {
    const double t = at.value_or(preview_->currentTime());
    std::optional<Uuid> id;
    edit(kind == MaskKind::highlight ? "Add Highlight" : "Add Mask", std::nullopt,
         [&](Project& p) { id = p.addMaskAtOutput(t, kind); });
    setTrackVisible(ExtraTrack::masks, true);
    if (id) {
        setSelection(Selection::mask(*id));
    } else {
        setNotice("Masks and highlights can't overlap in time.");
    }
}

void EditorDocument::addLayout(std::optional<double> at) {
    const double t = at.value_or(preview_->currentTime());
    std::optional<Uuid> id;
    edit("Add Layout", std::nullopt, [&](Project& p) { id = p.addLayoutAtOutput(t); });
    setTrackVisible(ExtraTrack::layouts, true);
    if (id) {
        setSelection(Selection::layout(*id));
    }
}

void EditorDocument::deleteSelection() {
    const Uuid id = selection_.id;
    switch (selection_.kind) {
        case Selection::Kind::clip:
            edit("Remove Clip", std::nullopt, [&](Project& p) { p.removeClip(id); });
            break;
        case Selection::Kind::zoom:
            edit("Remove Zoom", std::nullopt, [&](Project& p) { p.removeZoom(id); });
            break;
        case Selection::Kind::layout:
            edit("Remove Layout", std::nullopt, [&](Project& p) { p.removeLayout(id); });
            break;
        case Selection::Kind::mask:
            edit("Remove Mask", std::nullopt, [&](Project& p) { p.removeMask(id); });
            break;
        case Selection::Kind::callout:
            edit("Remove Callout", std::nullopt, [&](Project& p) { p.removeCallout(id); });
            break;
        case Selection::Kind::typing:
        case Selection::Kind::none:
            return;
    }
    setSelection(Selection::none());
}

AutoZoomParameters EditorDocument::regenerateParameters() {
    AutoZoomParameters p;
    p.leadIn = 0.9;
    p.holdAfter = 1.8;
    p.mergeGap = 3.0;
    p.bridgeGap = 1.2;
    p.minDuration = 2.0;
    p.maxDuration = 30.0;
    p.doubleClickWindow = 0.35;
    p.collapseDistance = 0.02;
    p.edgeMargin = 0.25;
    p.includeRightClick = false;
    p.baseLevel = 2.0;
    return p;
}

void EditorDocument::regenerateZooms() {
    const auto& clicks = assets_->cursorLog().clicks;
    const Size2 size = assets_->manifest().source.pointSize;
    edit("Regenerate Zooms", std::nullopt,
         [&](Project& p) { p.regenerateZooms(clicks, size, regenerateParameters()); });
}

void EditorDocument::speedUpTyping(const TypingSuggestion& suggestion, double speed) {
    edit("Speed Up Typing", std::nullopt, [&](Project& p) { p.applySpeed(suggestion.range, speed, true); });
}

void EditorDocument::speedUpAllTyping(double speed) {
    const auto suggestions = typingSuggestions_;
    edit("Speed Up All Typing", std::nullopt, [&](Project& p) {
        for (const auto& s : suggestions) p.applySpeed(s.range, speed, true);
    });
}

void EditorDocument::toggleTrack(ExtraTrack track) {
    setTrackVisible(track, visibleTracks_.count(track) == 0);
}

void EditorDocument::applyPreset(const Preset& preset) {
    edit("Apply Preset \u201C" + preset.name + "\u201D", std::nullopt, [&](Project& p) {
        const Rect2 crop = p.look.crop;
        p.look = preset.look;
        p.look.crop = crop;
    });
}

// ---- Tidy-up ------------------------------------------------------------------------------------

void EditorDocument::undoLastRetake() {
    if (!env_.dialogs) return;
    const int answer = env_.dialogs->ask("Go back to the recording before the last retake?",
                                         "The new take and any edits made since are replaced by the earlier recording "
                                         "and its edits.",
                                         {"Go Back", "Cancel"});
    if (answer != 0 || !env_.coordinator) return;
    env_.coordinator->undoRetake(package_);
}

void EditorDocument::frameZoomsToClickedControls() {
    if (elements_.empty()) {
        setNotice(
            "This recording didn't note the controls you clicked. Turn it on in Settings \u203A Recording, then "
            "record again.");
        return;
    }
    std::int64_t n = 0;
    const auto& clicks = assets_->cursorLog().clicks;
    edit("Frame Zooms to Controls", std::nullopt, [&](Project& p) { n = frameZoomsToElements(p, elements_, clicks); });
    if (n > 0)
        setNotice("Framed " + plural(n, "zoom") + " to the control you clicked.");
    else
        setNotice("No automatic zooms had a known control to frame.");
}

void EditorDocument::numberEveryClick() {
    const auto& clicks = assets_->cursorLog().clicks;
    if (clicks.empty()) {
        setNotice("This recording has no clicks to number.");
        return;
    }
    edit("Number Every Click", std::nullopt, [&](Project& p) { p.addStepBadges(clicks, elements_); });
    setTrackVisible(ExtraTrack::callouts, true);
    const auto n = std::count_if(project_.callouts.begin(), project_.callouts.end(),
                                 [](const CalloutSegment& c) { return c.kind == CalloutKind::badge; });
    setNotice("Added " + plural(n, "step badge") + ". Undo with Ctrl+Z.");
}

void EditorDocument::setDirectCursorPaths(bool on) {
    edit(on ? "Direct Cursor Paths" : "Recorded Cursor Paths", std::nullopt, [on](Project& p) {
        for (Clip& c : p.clips) c.directCursor = on;
    });
}

void EditorDocument::addCallout(CalloutKind kind, std::optional<double> at) {
    const double t = at.value_or(preview_->currentTime());
    const double s = TimelineMapper(project_.clips).sourceAtOutput(t).time;
    Point2 point{0.5, 0.45};
    const auto& clicks = assets_->cursorLog().clicks;
    for (auto it = clicks.rbegin(); it != clicks.rend(); ++it) {
        if (it->t > s - 4 && it->t <= s + 0.3) {
            point = Point2{it->x, it->y};
            break;
        }
    }
    static const char* const names[] = {"Step badge", "Label", "Box", "Arrow"};
    const char* name = names[static_cast<int>(kind)];
    std::optional<Uuid> id;
    edit(std::string("Add ") + name, std::nullopt, [&](Project& p) { id = p.addCalloutAtOutput(t, kind, point); });
    setTrackVisible(ExtraTrack::callouts, true);
    if (!id) {
        setNotice("There's no room for a callout here. Callouts can't overlap.");
    } else {
        setSelection(Selection::callout(*id));
    }
}

void EditorDocument::analyzeScreenActivity(std::function<void(std::vector<TimeRange>)> done) {
    if (screenActivity_) {
        if (done) done(*screenActivity_);
        return;
    }
    const auto url = screenURL();
    if (!url || !env_.analyses.screenActivity) {
        if (done) done({});
        return;
    }
    auto finder = env_.analyses.screenActivity;
    const double duration = assets_->manifest().duration;
    const std::uint64_t run = ++activityRun_;
    if (activityCancel_) *activityCancel_ = true;  // a run still going is replaced
    activityCancel_ = makeCancelFlag();
    background<std::vector<TimeRange>>(
        [finder, url = *url, duration, cancel = activityCancel_] {
            return finder->activeRanges(url, duration, 4.0, 0.0035, [](double) {}, cancel);
        },
        [done, run](EditorDocument& doc, std::vector<TimeRange> ranges) {
            if (run != doc.activityRun_) return;
            doc.screenActivity_ = ranges;
            doc.publish(Field::screenActivity);
            if (done) done(std::move(ranges));
        },
        [done, run](EditorDocument& doc, std::exception_ptr) {
            if (run != doc.activityRun_) return;  // cancelled or replaced: nothing is kept
            doc.screenActivity_ = std::vector<TimeRange>{};
            doc.publish(Field::screenActivity);
            if (done) done({});
        });
}

void EditorDocument::cancelScreenActivity() {
    if (screenActivity_ || !activityCancel_) return;
    *activityCancel_ = true;
    ++activityRun_;
}

std::vector<TimeRange> EditorDocument::deadTimeRanges(const std::vector<TimeRange>& activity, double minimum,
                                                      double keep) const {
    DeadTimeDetector::Input input;
    input.duration = assets_->manifest().duration;
    input.cursorEvents = assets_->cursorLog().events;
    input.keyEvents = assets_->keyEvents();
    input.speech = speechRanges_;
    input.screenActivity = activity;
    const auto idle = DeadTimeDetector::idleRanges(input, minimum, keep, 0.1);
    const TimelineMapper mapper = TimelineMapper(project_.clips);
    std::vector<TimeRange> out;
    for (const TimeRange& range : idle) {
        for (const Clip& clip : project_.clips) {
            if (clip.speed != 1.0) continue;
            const TimeRange piece{std::max(range.start, clip.sourceStart), std::min(range.end, clip.sourceEnd)};
            if (piece.end > piece.start && piece.duration() >= minimum - keep && mapper.outputSpanForSource(piece))
                out.push_back(piece);
        }
    }
    return out;
}

void EditorDocument::tighten(const std::vector<TimeRange>& ranges, const TightenMode& mode) {
    if (ranges.empty()) return;
    const double before = project_.outputDuration();
    edit(mode.kind == TightenMode::Kind::cut ? "Cut Dead Time" : "Speed Up Dead Time", std::nullopt,
         [&](Project& p) { p.tighten(ranges, mode); });
    const double saved = before - project_.outputDuration();
    setNotice("Saved " + formatDuration(saved) + ". Undo with Ctrl+Z.");
}

}  // namespace qm
