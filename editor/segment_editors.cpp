#include "editor/segment_editors.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/model/zoom_level.hpp"
#include "editor/editor_document.hpp"
#include "editor/preview_engine.hpp"
#include "editor/still_preview.hpp"
#include "core/motion/timeline_mapper.hpp"
#include "core/package/cursor_log.hpp"

namespace qm::SegmentEditors {

namespace {

std::string printed(const char* format, double a, double b) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, format, a, b);
    return buffer;
}

std::string key(const std::string& prefix, const Uuid& id) { return prefix + id.toString(); }

template <class S>
const S* findIn(const std::vector<S>& list, const Uuid& id) {
    for (const S& s : list)
        if (s.id == id) return &s;
    return nullptr;
}

}  // namespace

// ---- Shared ----------------------------------------------------------------------------------

std::string spanText(const Project& project, double start, double end) {
    const auto span = TimelineMapper(project.clips).outputSpanForSource(TimeRange{start, end});
    if (!span) return "On removed footage";
    return formatTime(span->start, true) + " \u2013 " + formatTime(span->end, true);
}

void close(EditorDocument& doc) { doc.setSelection(Selection::none()); }

std::optional<double> seekTarget(const Project& project, double start, double end, double playhead) {
    const auto span = TimelineMapper(project.clips).outputSpanForSource(TimeRange{start, end});
    if (!span) return std::nullopt;
    if (span->start <= playhead && playhead < span->end) return std::nullopt;
    return span->start + std::min((span->end - span->start) * 0.5, 0.5);
}

double frameTime(double start, double end) { return start + std::min((end - start) * 0.5, 0.5); }

void seekPreview(EditorDocument& doc, double t) {
    if (auto* engine = dynamic_cast<PreviewEngine*>(&doc.preview()))
        engine->seek(t);
    else if (auto* still = dynamic_cast<StillPreview*>(&doc.preview()))
        still->setCurrentTime(t);
}

// ---- Clip ------------------------------------------------------------------------------------

const std::vector<double>& speedPresets() {
    static const std::vector<double> presets{1, 1.2, 1.4, 1.6, 1.8, 2, 3, 4, 8};
    return presets;
}

const std::vector<double>& volumePresets() {
    static const std::vector<double> presets{0, 0.5, 1, 1.5, 2};
    return presets;
}

std::string speedChipLabel(double speed) {
    char buffer[64];
    if (speed == std::floor(speed))
        std::snprintf(buffer, sizeof buffer, "%.0fx", speed);
    else
        std::snprintf(buffer, sizeof buffer, "%.15gx", speed);
    return buffer;
}

std::string volumeChipLabel(double volume) {
    if (volume == 0) return "Mute";
    return std::to_string(static_cast<long long>(volume * 100)) + "%";
}

double roundedSpeed(double value) { return std::round(value * 20) / 20; }

const Clip* findClip(const Project& project, const Uuid& id) { return findIn(project.clips, id); }

void setClipSpeed(EditorDocument& doc, const Uuid& id, double speed, bool fromSlider) {
    const double value = fromSlider ? roundedSpeed(speed) : speed;
    doc.edit("Set Speed", fromSlider ? std::optional<std::string>(key("speed-", id)) : std::nullopt,
             [&](Project& p) { p.setSpeed(id, value); });
}

void applySpeedToAll(EditorDocument& doc, double speed) {
    doc.edit("Apply Speed to All", std::nullopt, [&](Project& p) { p.setSpeedAll(speed); });
}

void setClipVolume(EditorDocument& doc, const Uuid& id, double volume) {
    doc.edit("Set Volume", std::nullopt, [&](Project& p) { p.setVolume(id, volume); });
}

void setClipFlag(EditorDocument& doc, const Uuid& id, ClipFlag flag, bool on) {
    const char* name = flag == ClipFlag::hideCursor     ? "Hide Cursor"
                       : flag == ClipFlag::smoothCursor ? "Smooth Movement"
                                                        : "Direct Cursor Path";
    doc.edit(name, std::nullopt, [&](Project& p) {
        for (Clip& clip : p.clips) {
            if (clip.id != id) continue;
            (flag == ClipFlag::hideCursor     ? clip.hideCursor
             : flag == ClipFlag::smoothCursor ? clip.smoothCursor
                                              : clip.directCursor) = on;
            break;
        }
    });
}

// ---- Zoom ------------------------------------------------------------------------------------

const ZoomSegment* findZoom(const Project& project, const Uuid& id) { return findIn(project.zooms, id); }

double areaFraction(double level) { return 1 / std::max(0.01, level); }

double levelForFraction(double fraction) { return std::round(1 / fraction * 20) / 20; }

std::string areaLabel(double fraction) {
    return printed("%.0f%% of frame \u00b7 %.1f\u00d7", fraction * 100, shownZoomLevel(1 / fraction));
}

void updateZoom(EditorDocument& doc, const Uuid& id, const std::string& name, bool coalesce,
                const std::function<void(ZoomSegment&)>& change) {
    doc.edit(name, coalesce ? std::optional<std::string>(key(name + "-", id)) : std::nullopt,
             [&](Project& p) { p.updateZoom(id, change); });
}

void setZoomFraction(EditorDocument& doc, const Uuid& id, double fraction) {
    if (!(fraction > 0)) return;
    const double level = levelForFraction(fraction);
    doc.edit("Zoom Size", key("zoom-size-", id), [&](Project& p) { p.updateZoom(id, [&](ZoomSegment& z) { z.level = level; }); });
}

void applyZoomSizeToAll(EditorDocument& doc, const Uuid& id) {
    const ZoomSegment* found = findZoom(doc.project(), id);
    if (!found) return;
    const ZoomSegment zoom = *found;
    doc.edit("Zoom Size for All", std::nullopt, [&](Project& p) {
        for (ZoomSegment& z : p.zooms) {
            if (z.style != zoom.style) continue;
            z.level = zoom.level;
            z.lensSize = zoom.lensSize;
        }
    });
}

bool zoomHasClicks(const ZoomSegment& zoom, const std::vector<ClickEvent>& clicks) {
    return std::any_of(clicks.begin(), clicks.end(), [&](const ClickEvent& c) { return zoom.start <= c.t && c.t < zoom.end; });
}

std::string aiNoteText(const ZoomSegment& zoom) { return zoom.note ? "Placed by AI: " + *zoom.note : "Placed by AI"; }

// ---- Layout and typing -----------------------------------------------------------------------

const LayoutSegment* findLayout(const Project& project, const Uuid& id) { return findIn(project.layouts, id); }

std::string layoutLabel(CameraLayout layout) {
    switch (layout) {
        case CameraLayout::overlay: return "Camera overlay";
        case CameraLayout::fullscreen: return "Fullscreen camera";
        case CameraLayout::split: return "Split screen";
        case CameraLayout::screenOnly: return "Screen only";
    }
    return {};
}

void setLayout(EditorDocument& doc, const Uuid& id, CameraLayout layout) {
    doc.edit("Layout", std::nullopt, [&](Project& p) { p.updateLayout(id, [&](LayoutSegment& s) { s.layout = layout; }); });
}

void setSplitShare(EditorDocument& doc, const Uuid& id, double share) {
    doc.edit("Split Size", key("split-", id),
             [&](Project& p) { p.updateLayout(id, [&](LayoutSegment& s) { s.splitCameraFraction = share; }); });
}

std::string typingSubtitle(const TypingSuggestion& suggestion) {
    return printed("%.1f s of typing at about %.0f keys a second.", suggestion.range.end - suggestion.range.start,
                   suggestion.keysPerSecond);
}

// ---- Mask ------------------------------------------------------------------------------------

const MaskSegment* findMask(const Project& project, const Uuid& id) { return findIn(project.masks, id); }

std::string maskTypeSubtitle(const MaskSegment& mask) {
    if (mask.kind == MaskKind::highlight) return "Dims everything else, to guide attention.";
    if (mask.isMoving()) return "Covers sensitive data, following it as it moves.";
    return "Covers sensitive data. A hand-placed mask stays put, so cover the whole stretch where it shows, or use "
           "Hide secrets to track it.";
}

std::string movingAreasSubtitle(std::size_t n) {
    return "Covers " + std::to_string(n) + " area" + (n == 1 ? "" : "s") + " that move" + (n == 1 ? "s" : "") +
           " with the content.";
}

std::string positionsText(std::size_t k) { return std::to_string(k) + " position" + (k == 1 ? "" : "s"); }

std::string thousandthsText(double value) { return printed("%.0f", value * 1000, 0); }

void updateMask(EditorDocument& doc, const Uuid& id, const std::string& name,
                const std::function<void(MaskSegment&)>& change) {
    doc.edit(name, key(name + "-", id), [&](Project& p) { p.updateMask(id, change); });
}

std::optional<Rect2> regionsBounds(const MaskSegment& mask) {
    std::optional<Rect2> box;
    double right = 0, bottom = 0;
    for (const MaskRegion& region : mask.regions)
        for (const MaskKeyframe& k : region.keyframes) {
            if (!box) {
                box = Rect2{k.rect.x, k.rect.y, 0, 0};
                right = k.rect.x + k.rect.width;
                bottom = k.rect.y + k.rect.height;
                continue;
            }
            box->x = std::min(box->x, k.rect.x);
            box->y = std::min(box->y, k.rect.y);
            right = std::max(right, k.rect.x + k.rect.width);
            bottom = std::max(bottom, k.rect.y + k.rect.height);
        }
    if (box) {
        box->width = right - box->x;
        box->height = bottom - box->y;
    }
    return box;
}

void useFixedArea(EditorDocument& doc, const Uuid& id) {
    doc.edit("Fixed Mask Area", std::nullopt, [&](Project& p) {
        p.updateMask(id, [](MaskSegment& m) {
            if (auto box = regionsBounds(m)) m.rect = *box;
            m.regions.clear();
            m.isAutoRedaction = false;
        });
    });
}

}  // namespace qm::SegmentEditors
