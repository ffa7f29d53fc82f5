#include "app/timeline/timeline_controller.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/timeline/timeline_text.hpp"
#include "core/motion/timeline_mapper.hpp"

namespace qm {

namespace {

// The segments of one kind with their output spans, in project order; segments wholly in
// removed time are left out.
template <class S>
void collectSpans(const std::vector<S>& segments, const TimelineMapper& mapper, std::vector<SegmentHit>& out) {
    for (const auto& s : segments)
        if (auto span = mapper.outputSpanForSource({s.start, s.end})) out.push_back({s.id, *span});
}

std::vector<SegmentHit> spansOf(const Project& project, SegmentKind kind, const TimelineMapper& mapper) {
    std::vector<SegmentHit> out;
    switch (kind) {
    case SegmentKind::zoom: collectSpans(project.zooms, mapper, out); break;
    case SegmentKind::layout: collectSpans(project.layouts, mapper, out); break;
    case SegmentKind::mask: collectSpans(project.masks, mapper, out); break;
    case SegmentKind::callout: collectSpans(project.callouts, mapper, out); break;
    }
    return out;
}

Selection selectionFor(SegmentKind kind, const Uuid& id) {
    switch (kind) {
    case SegmentKind::zoom: return Selection::zoom(id);
    case SegmentKind::layout: return Selection::layout(id);
    case SegmentKind::mask: return Selection::mask(id);
    case SegmentKind::callout: return Selection::callout(id);
    }
    return Selection::none();
}

std::string numberTitle(double value, const char* wholeFormat, const char* otherFormat) {
    char buffer[64];
    if (value == std::round(value)) std::snprintf(buffer, sizeof buffer, wholeFormat, value);
    else std::snprintf(buffer, sizeof buffer, otherFormat, value);
    return buffer;
}

}  // namespace

std::string segmentKindTitle(SegmentKind kind) {
    switch (kind) {
    case SegmentKind::zoom: return "Zoom";
    case SegmentKind::layout: return "Layout";
    case SegmentKind::mask: return "Mask";
    case SegmentKind::callout: return "Callout";
    }
    return {};
}

TimelineController::TimelineController(std::weak_ptr<EditorDocument> document, std::shared_ptr<TimelineTransport> transport)
    : document_(std::move(document)), transport_(std::move(transport)) {}

void TimelineController::layout(double width, double height) {
    geometry.width = width;
    geometry.height = height;
    sync();
}

void TimelineController::sync() {
    // The scale stays as it was while a gesture is under way, so the item under the pointer
    // follows the hand; it fits the project again when the gesture ends.
    if (drag.kind != Drag::Kind::none) return;
    auto doc = document();
    geometry.duration = doc ? TimelineGeometry::layoutDuration(doc->project().outputDuration()) : 1.0;
    geometry.clampScroll();
}

double TimelineController::playheadTime() const {
    if (transport_) return transport_->currentTime();
    auto doc = document();
    return doc ? doc->preview().currentTime() : 0;
}

bool TimelineController::isPlaying() const { return transport_ && transport_->isPlaying(); }

PlayheadPlacement TimelineController::placePlayhead() {
    sync();
    return geometry.placePlayhead(playheadTime(), isPlaying() && drag.kind == Drag::Kind::none);
}

// ---- Display data -------------------------------------------------------------------------

TimelineMapper TimelineController::mapper() const {
    auto doc = document();
    return doc ? TimelineMapper(doc->project().clips) : TimelineMapper();
}

std::vector<TimelineRow> TimelineController::rows() const {
    auto doc = document();
    if (!doc) return {};
    return geometry.rows(doc->visibleTracks(), doc->assets().hasCamera());
}

std::vector<DisplayedKeystroke> TimelineController::keystrokeChips() const {
    auto doc = document();
    if (!doc) return {};
    KeystrokeSettings settings = doc->project().keystrokes;
    settings.disabledEventIDs.clear();
    settings.disabledCombos.clear();
    return KeystrokeFilter::displayable(doc->assets().keyEvents(), settings, mapper());
}

std::vector<std::pair<ZoomSegment, TimeRange>> TimelineController::outputZooms(const TimelineMapper& m) const {
    std::vector<std::pair<ZoomSegment, TimeRange>> out;
    auto doc = document();
    if (!doc) return out;
    for (const auto& z : doc->project().zooms)
        if (auto span = m.outputSpanForSource({z.start, z.end})) out.emplace_back(z, *span);
    return out;
}

std::vector<std::pair<double, double>> TimelineController::outputFlags(const TimelineMapper& m) const {
    std::vector<std::pair<double, double>> out;
    auto doc = document();
    if (!doc) return out;
    for (double flag : doc->visibleFlags())
        if (auto t = m.outputAtSource(flag)) out.emplace_back(*t, flag);
    return out;
}

// ---- Hit testing --------------------------------------------------------------------------

std::optional<std::size_t> TimelineController::clipIndex(TimelinePoint p) const {
    auto doc = document();
    if (!doc || !geometry.clipRow().contains(p.x, p.y)) return std::nullopt;
    const TimelineMapper m = mapper();
    if (m.clips().empty()) return std::nullopt;
    const double t = geometry.time(p.x);
    if (t < 0 || t > m.outputDuration()) return std::nullopt;
    return m.clipIndexAtOutput(t);
}

std::optional<std::pair<SegmentKind, TimelineRect>> TimelineController::rowKind(TimelinePoint p) const {
    if (!document()) return std::nullopt;
    const TimelineRect zoom = geometry.zoomRow();
    if (zoom.contains(p.x, p.y)) return std::make_pair(SegmentKind::zoom, zoom);
    for (const auto& row : rows()) {
        if (!row.rect.contains(p.x, p.y)) continue;
        switch (row.track) {
        case ExtraTrack::layouts: return std::make_pair(SegmentKind::layout, row.rect);
        case ExtraTrack::masks: return std::make_pair(SegmentKind::mask, row.rect);
        case ExtraTrack::callouts: return std::make_pair(SegmentKind::callout, row.rect);
        case ExtraTrack::keystrokes: return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<SegmentHit> TimelineController::segmentHit(SegmentKind kind, double x) const {
    auto doc = document();
    if (!doc) return std::nullopt;
    for (const auto& hit : spansOf(doc->project(), kind, mapper()))
        if (geometry.x(hit.span.start) - 2 <= x && x <= geometry.x(hit.span.end) + 2) return hit;
    return std::nullopt;
}

double TimelineController::snapTime(double t, const std::optional<Uuid>& excluding, bool commandHeld) const {
    auto doc = document();
    if (!doc || commandHeld) return t;
    const TimelineMapper m = mapper();
    std::vector<double> candidates{playheadTime()};
    for (double s : m.outputStarts()) candidates.push_back(s);
    for (SegmentKind kind : {SegmentKind::zoom, SegmentKind::mask, SegmentKind::layout, SegmentKind::callout})
        for (const auto& hit : spansOf(doc->project(), kind, m)) {
            if (excluding && hit.id == *excluding) continue;
            candidates.push_back(hit.span.start);
            candidates.push_back(hit.span.end);
        }
    double best = candidates.front();
    for (double c : candidates)
        if (std::abs(c - t) < std::abs(best - t)) best = c;
    return std::abs(best - t) < 8 / geometry.pointsPerSecond() ? best : t;
}

bool TimelineController::showsCutIndicator() const {
    auto doc = document();
    return doc && hover && (doc->cutMode() || optionHeld) && geometry.clipRow().contains(hover->x, hover->y) &&
           hover->x > TimelineGeometry::headerWidth;
}

TimelineCursor TimelineController::cursor() const {
    auto doc = document();
    if (!doc || !hover) return TimelineCursor::arrow;
    const TimelinePoint p = *hover;
    if ((doc->cutMode() || optionHeld) && geometry.clipRow().contains(p.x, p.y)) return TimelineCursor::crosshair;
    if (auto i = clipIndex(p)) {
        const TimelineMapper m = mapper();
        const auto& starts = m.outputStarts();
        if (std::abs(p.x - geometry.x(starts[*i])) < 8 || std::abs(p.x - geometry.x(starts[*i + 1])) < 8)
            return TimelineCursor::resizeLeftRight;
    }
    if (auto row = rowKind(p))
        if (auto hit = segmentHit(row->first, p.x)) {
            if (std::abs(p.x - geometry.x(hit->span.start)) < 8 || std::abs(p.x - geometry.x(hit->span.end)) < 8)
                return TimelineCursor::resizeLeftRight;
            return TimelineCursor::openHand;
        }
    return TimelineCursor::arrow;
}

// ---- Gestures -----------------------------------------------------------------------------

void TimelineController::mouseMoved(TimelinePoint p, TimelineModifiers modifiers) {
    hover = p;
    optionHeld = modifiers.option;
}

void TimelineController::mouseExited() { hover.reset(); }

void TimelineController::mouseDown(TimelinePoint p, TimelineModifiers modifiers, int clickCount) {
    auto doc = document();
    if (!doc) return;
    sync();
    const TimelineMapper m = mapper();
    const double duration = m.outputDuration();
    const double t = std::clamp(geometry.time(p.x), 0.0, duration);
    if (p.x < TimelineGeometry::headerWidth) return;

    // Ruler: a flag seeks to itself on a single click; elsewhere the pointer scrubs.
    if (p.y < TimelineGeometry::rulerHeight) {
        if (clickCount == 1)
            for (const auto& [output, source] : outputFlags(m))
                if (std::abs(geometry.x(output) - p.x) < 8) {
                    if (transport_) transport_->seek(output);
                    return;
                }
        drag = Drag{};
        drag.kind = Drag::Kind::scrub;
        if (transport_) transport_->seek(t);
        return;
    }

    // A removed gap's scissors marker restores the gap.
    for (const auto& gap : m.removedGaps(doc->project().sourceDuration)) {
        if (std::hypot(geometry.x(gap.outputTime) - p.x, 40 - p.y) < 11) {
            const auto before = static_cast<std::int64_t>(gap.beforeClip);
            doc->edit("Restore", std::nullopt, [before](Project& project) { project.restoreGap(before); });
            return;
        }
    }

    if (auto i = clipIndex(p)) {
        const Clip& clip = m.clips()[*i];
        if (doc->cutMode() || modifiers.option) {
            doc->edit("Cut", std::nullopt, [t](Project& project) { project.splitAtOutput(t); });
            return;
        }
        if (p.y < 56) {
            const auto& suggestions = doc->typingSuggestions();
            for (std::size_t j = 0; j < suggestions.size(); ++j) {
                auto span = m.outputSpanForSource(suggestions[j].range);
                if (span && geometry.x(span->start) <= p.x && p.x <= geometry.x(span->end)) {
                    doc->setSelection(Selection::typing(static_cast<std::int64_t>(j)));
                    return;
                }
            }
        }
        const auto& starts = m.outputStarts();
        std::optional<Project::ClipEdge> edge;
        if (std::abs(geometry.x(starts[*i]) - p.x) < 8) edge = Project::ClipEdge::start;
        else if (std::abs(geometry.x(starts[*i + 1]) - p.x) < 8) edge = Project::ClipEdge::end;
        if (edge) {
            doc->beginInteractiveEdit();
            drag = Drag{};
            drag.kind = Drag::Kind::trim;
            drag.id = clip.id;
            drag.edge = *edge;
            drag.original = clip;
            drag.outputStart = starts[*i];
            drag.grab = geometry.time(p.x);
        }
        doc->setSelection(Selection::clip(clip.id));
        return;
    }

    if (auto row = rowKind(p)) {
        const SegmentKind kind = row->first;
        if (auto hit = segmentHit(kind, p.x)) {
            doc->setSelection(selectionFor(kind, hit->id));
            doc->beginInteractiveEdit();
            drag = Drag{};
            drag.segment = kind;
            drag.id = hit->id;
            const std::string title = segmentKindTitle(kind);
            if (std::abs(geometry.x(hit->span.start) - p.x) < 8 || std::abs(geometry.x(hit->span.end) - p.x) < 8) {
                drag.kind = Drag::Kind::resize;
                drag.edge = std::abs(geometry.x(hit->span.start) - p.x) < 8 ? Project::ClipEdge::start : Project::ClipEdge::end;
                drag.name = "Resize " + title;
            } else {
                drag.kind = Drag::Kind::move;
                drag.grab = t - hit->span.start;
                drag.name = "Move " + title;
            }
            return;
        }
        if (t < duration) {
            switch (kind) {
            case SegmentKind::zoom: doc->addZoom(ZoomStyle::classic, t); break;
            case SegmentKind::layout: doc->addLayout(t); break;
            case SegmentKind::mask: doc->addMask(MaskKind::blur, t); break;
            case SegmentKind::callout: doc->addCallout(CalloutKind::badge, t); break;
            }
        }
        return;
    }

    for (const auto& row : rows()) {
        if (!row.rect.contains(p.x, p.y)) continue;
        if (row.track == ExtraTrack::keystrokes) {
            const double pps = geometry.pointsPerSecond();
            for (const auto& chip : keystrokeChips()) {
                const double left = geometry.x(chip.start);
                if (left <= p.x && p.x <= left + std::max(pps * (chip.end - chip.start), 60.0)) {
                    const std::int64_t id = chip.id;
                    doc->edit("Toggle Shortcut", std::nullopt, [id](Project& project) {
                        auto& ids = project.keystrokes.disabledEventIDs;
                        if (!ids.erase(id)) ids.insert(id);
                    });
                    return;
                }
            }
            return;
        }
        break;
    }
    doc->setSelection(Selection::none());
    if (transport_) transport_->seek(t);
}

bool TimelineController::mouseDragged(TimelinePoint p, TimelineModifiers modifiers) {
    auto doc = document();
    if (!doc) return false;
    hover = p;
    const double t = std::clamp(geometry.time(p.x), 0.0, doc->project().outputDuration());
    const auto applyAndCommit = [&](const std::function<void(Project&)>& operation) {
        Project copy = doc->project();
        operation(copy);
        copy.normalize();
        if (!(copy == doc->project())) doc->commit(copy);
    };
    switch (drag.kind) {
    case Drag::Kind::move: {
        const double s = snapTime(t - drag.grab, drag.id, modifiers.command);
        const Uuid id = drag.id;
        switch (drag.segment) {
        case SegmentKind::zoom: applyAndCommit([&](Project& pr) { pr.moveZoom(id, s); }); break;
        case SegmentKind::layout: applyAndCommit([&](Project& pr) { pr.moveLayout(id, s); }); break;
        case SegmentKind::mask: applyAndCommit([&](Project& pr) { pr.moveMask(id, s); }); break;
        case SegmentKind::callout: applyAndCommit([&](Project& pr) { pr.moveCallout(id, s); }); break;
        }
        break;
    }
    case Drag::Kind::resize: {
        const double s = snapTime(t, drag.id, modifiers.command);
        const Uuid id = drag.id;
        const auto edge = drag.edge;
        switch (drag.segment) {
        case SegmentKind::zoom: applyAndCommit([&](Project& pr) { pr.resizeZoom(id, edge, s); }); break;
        case SegmentKind::layout: applyAndCommit([&](Project& pr) { pr.resizeLayout(id, edge, s); }); break;
        case SegmentKind::mask: applyAndCommit([&](Project& pr) { pr.resizeMask(id, edge, s); }); break;
        case SegmentKind::callout: applyAndCommit([&](Project& pr) { pr.resizeCallout(id, edge, s); }); break;
        }
        break;
    }
    case Drag::Kind::trim: {
        // The edge moves by the pointer's distance from where it was pressed.
        const double edgeSource =
            drag.edge == Project::ClipEdge::start ? drag.original.sourceStart : drag.original.sourceEnd;
        const double source = edgeSource + (geometry.time(p.x) - drag.grab) * drag.original.speed;
        const Uuid id = drag.id;
        const auto edge = drag.edge;
        applyAndCommit([&](Project& pr) { pr.trimClip(id, edge, source); });
        break;
    }
    case Drag::Kind::scrub:
        if (transport_) transport_->seek(t);
        break;
    case Drag::Kind::none: return false;
    }
    if (p.x > geometry.width - 30) geometry.scrollX += 12;
    if (p.x < 30) geometry.scrollX -= 12;
    geometry.clampScroll();
    return true;
}

void TimelineController::mouseUp() {
    auto doc = document();
    if (!doc) return;
    switch (drag.kind) {
    case Drag::Kind::move:
    case Drag::Kind::resize: doc->endInteractiveEdit(drag.name); break;
    case Drag::Kind::trim: doc->endInteractiveEdit("Trim"); break;
    case Drag::Kind::scrub:
    case Drag::Kind::none: break;
    }
    drag = Drag{};
    sync();
}

void TimelineController::scrollWheel(TimelinePoint p, double deltaX, double deltaY, bool precise,
                                     TimelineModifiers modifiers) {
    if (!document()) return;
    sync();
    if (modifiers.command) {
        geometry.setZoom(geometry.zoomLevel + deltaY * 0.004, p.x);
        return;
    }
    const double delta = std::abs(deltaX) > std::abs(deltaY) ? deltaX : deltaY;
    geometry.scrollX -= delta * (precise ? 1 : 8);
    geometry.clampScroll();
}

void TimelineController::magnify(TimelinePoint p, double magnification) {
    if (!document()) return;
    sync();
    geometry.setZoom(geometry.zoomLevel + magnification * 0.6, p.x);
}

void TimelineController::setZoomAtPlayhead(double level) {
    sync();
    geometry.setZoom(level, geometry.x(playheadTime()));
}

void TimelineController::zoomToLevel(double level) {
    if (document()) setZoomAtPlayhead(level);
}

void TimelineController::zoomByFactor(double factor) {
    if (!document()) return;
    if (!std::isfinite(factor) || factor <= 0) return setZoomAtPlayhead(0);
    setZoomAtPlayhead(geometry.zoomLevel + TimelineGeometry::levelStep(factor));
}

void TimelineController::zoomToFit() {
    if (document()) setZoomAtPlayhead(0);
}

// ---- Context menu -------------------------------------------------------------------------

std::vector<TimelineMenuItem> TimelineController::contextMenu(TimelinePoint p) {
    auto doc = document();
    if (!doc) return {};
    sync();
    std::weak_ptr<EditorDocument> weak = doc;
    // One undoable edit without a coalescing key.
    auto editItem = [weak](std::string title, std::string name, std::function<void(Project&)> op, bool marked = false) {
        TimelineMenuItem item;
        item.title = std::move(title);
        item.marked = marked;
        item.action = [weak, name = std::move(name), op = std::move(op)] {
            if (auto d = weak.lock()) d->edit(name, std::nullopt, op);
        };
        return item;
    };
    const TimelineMapper m = mapper();
    std::vector<TimelineMenuItem> menu;

    if (auto i = clipIndex(p)) {
        const Clip c = doc->project().clips[*i];
        doc->setSelection(Selection::clip(c.id));
        const Uuid id = c.id;
        TimelineMenuItem speed{.title = "Set speed"};
        for (double v : {0.25, 0.5, 1.0, 1.5, 2.0, 3.0, 4.0, 8.0, 16.0})
            speed.submenu.push_back(editItem(timelineSpeedLabel(v), "Set Speed",
                                             [id, v](Project& pr) { pr.setSpeed(id, v); }, c.speed == v));
        TimelineMenuItem all{.title = "Apply speed to all clips"};
        for (double v : {0.5, 1.0, 1.5, 2.0, 3.0, 4.0})
            all.submenu.push_back(editItem(timelineSpeedLabel(v), "Set Speed for All", [v](Project& pr) { pr.setSpeedAll(v); }));
        TimelineMenuItem volume{.title = "Set volume"};
        const std::pair<const char*, double> volumes[] = {{"Mute", 0},   {"25%", 0.25}, {"50%", 0.5}, {"75%", 0.75},
                                                          {"100%", 1}, {"150%", 1.5}, {"200%", 2}};
        for (const auto& [title, v] : volumes)
            volume.submenu.push_back(editItem(title, "Set Volume", [id, v](Project& pr) { pr.setVolume(id, v); }, c.volume == v));
        menu.push_back(std::move(speed));
        menu.push_back(std::move(all));
        menu.push_back(std::move(volume));
        menu.push_back(TimelineMenuItem::line());
        auto firstClip = [id](Project& pr) -> Clip* {
            for (auto& clip : pr.clips)
                if (clip.id == id) return &clip;
            return nullptr;
        };
        menu.push_back(editItem(c.hideCursor ? "Show mouse cursor" : "Hide mouse cursor", "Hide Cursor", [firstClip](Project& pr) {
            if (Clip* clip = firstClip(pr)) clip->hideCursor = !clip->hideCursor;
        }));
        menu.push_back(editItem(c.smoothCursor ? "Disable smooth mouse movement" : "Enable smooth mouse movement",
                                "Smooth Movement", [firstClip](Project& pr) {
                                    if (Clip* clip = firstClip(pr)) clip->smoothCursor = !clip->smoothCursor;
                                }));
        menu.push_back(TimelineMenuItem::line());
        const double t = geometry.time(p.x);
        menu.push_back(editItem("Split here", "Cut", [t](Project& pr) { pr.splitAtOutput(t); }));
        auto remove = editItem("Remove", "Remove Clip", [id](Project& pr) { pr.removeClip(id); });
        remove.enabled = doc->project().clips.size() > 1;
        menu.push_back(std::move(remove));
        return menu;
    }

    if (auto row = rowKind(p)) {
        const SegmentKind kind = row->first;
        auto hit = segmentHit(kind, p.x);
        if (!hit) return {};
        const Uuid id = hit->id;
        const Project& project = doc->project();
        switch (kind) {
        case SegmentKind::zoom: {
            auto it = std::find_if(project.zooms.begin(), project.zooms.end(), [&](const ZoomSegment& z) { return z.id == id; });
            if (it == project.zooms.end()) return {};
            const ZoomSegment z = *it;
            doc->setSelection(Selection::zoom(id));
            menu.push_back(editItem(z.isEnabled ? "Disable" : "Enable", "Toggle Zoom", [id](Project& pr) {
                pr.updateZoom(id, [](ZoomSegment& s) { s.isEnabled = !s.isEnabled; });
            }));
            menu.push_back(editItem("Remove", "Remove Zoom", [id](Project& pr) { pr.removeZoom(id); }));
            menu.push_back(TimelineMenuItem::line());
            menu.push_back(editItem("Auto", "Zoom Mode", [id](Project& pr) {
                pr.updateZoom(id, [](ZoomSegment& s) { s.mode = ZoomMode::automatic; });
            }, z.mode == ZoomMode::automatic));
            menu.push_back(editItem("Manual", "Zoom Mode", [id](Project& pr) {
                pr.updateZoom(id, [](ZoomSegment& s) { s.mode = ZoomMode::manual; });
            }, z.mode == ZoomMode::manual));
            menu.push_back(editItem("Instant animation", "Instant Animation", [id](Project& pr) {
                pr.updateZoom(id, [](ZoomSegment& s) { s.instant = !s.instant; });
            }, z.instant));
            TimelineMenuItem level{.title = "Level"};
            for (double v : {1.25, 1.5, 2.0, 2.5, 3.0, 4.0})
                level.submenu.push_back(editItem(numberTitle(v, "%gx", "%gx"), "Zoom Level", [id, v](Project& pr) {
                    pr.updateZoom(id, [v](ZoomSegment& s) { s.level = v; });
                }, std::abs(z.level - v) < 0.01));
            menu.push_back(std::move(level));
            return menu;
        }
        case SegmentKind::layout: {
            doc->setSelection(Selection::layout(id));
            for (CameraLayout layout : {CameraLayout::overlay, CameraLayout::fullscreen, CameraLayout::split, CameraLayout::screenOnly})
                menu.push_back(editItem(timelineLayoutText(layout), "Layout", [id, layout](Project& pr) {
                    pr.updateLayout(id, [layout](LayoutSegment& s) { s.layout = layout; });
                }));
            menu.push_back(TimelineMenuItem::line());
            menu.push_back(editItem("Remove", "Remove Layout", [id](Project& pr) { pr.removeLayout(id); }));
            return menu;
        }
        case SegmentKind::mask:
            doc->setSelection(Selection::mask(id));
            menu.push_back(editItem("Remove", "Remove Mask", [id](Project& pr) { pr.removeMask(id); }));
            return menu;
        case SegmentKind::callout: {
            doc->setSelection(Selection::callout(id));
            std::optional<CalloutKind> current;
            for (const auto& c : project.callouts)
                if (c.id == id) current = c.kind;
            for (CalloutKind k : {CalloutKind::badge, CalloutKind::label, CalloutKind::box, CalloutKind::arrow})
                menu.push_back(editItem(std::string(title(k)), "Callout Type", [id, k](Project& pr) {
                    pr.updateCallout(id, [k](CalloutSegment& s) { s.kind = k; });
                }, current == k));
            menu.push_back(TimelineMenuItem::line());
            menu.push_back(editItem("Remove", "Remove Callout", [id](Project& pr) { pr.removeCallout(id); }));
            return menu;
        }
        }
    }

    for (const auto& row : rows()) {
        if (!row.rect.contains(p.x, p.y)) continue;
        if (row.track != ExtraTrack::keystrokes) break;
        for (const auto& chip : keystrokeChips()) {
            const double left = geometry.x(chip.start);
            if (left <= p.x && p.x <= left + 80) {
                const std::string combo = chip.combo;
                menu.push_back(editItem("Disable all \u201C" + chip.label + "\u201D shortcuts", "Disable Shortcut",
                                        [combo](Project& pr) { pr.keystrokes.disabledCombos.insert(combo); }));
                menu.push_back(editItem("Enable all \u201C" + chip.label + "\u201D shortcuts", "Enable Shortcut",
                                        [combo](Project& pr) { pr.keystrokes.disabledCombos.erase(combo); }));
                return menu;
            }
        }
        return {};
    }

    if (p.y < TimelineGeometry::rulerHeight)
        for (const auto& [output, source] : outputFlags(m))
            if (std::abs(geometry.x(output) - p.x) < 8) {
                const double flag = source;
                menu.push_back(editItem("Delete Flag", "Delete Flag", [flag](Project& pr) { pr.hiddenFlags.push_back(flag); }));
                return menu;
            }
    return {};
}

}  // namespace qm
