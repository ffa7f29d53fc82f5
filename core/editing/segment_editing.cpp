// Adding, moving, resizing, editing and removing the segments of the zoom, layout and mask
// tracks. Gestures arrive in output time and segments are stored in source time; a segment
// never comes to share output time with another of its track.
#include <algorithm>

#include "core/model/project.hpp"
#include "core/editing/auto_zoom.hpp"
#include "core/motion/timeline_mapper.hpp"
#include "core/package/cursor_log.hpp"

namespace qm {
namespace {

// Output seconds: length of a new segment, and its shortest length when added or resized.
constexpr double kZoomLength = 3;
constexpr double kZoomMinLength = ZoomSegment::minOutputDuration;
constexpr double kLayoutLength = 4;
constexpr double kLayoutMinLength = 0.5;
constexpr double kMaskLength = 3;
constexpr double kMaskMinLength = 0.3;
// Tolerance of the neighbour test in segmentBounds.
constexpr double kBoundsTolerance = 1e-9;
// Camera share of a new split layout.
constexpr double kNewLayoutSplitFraction = 0.35;

template <TimedSegment S>
std::optional<TimeRange> outputSpan(const S& segment, const TimelineMapper& mapper) {
    return mapper.outputSpanForSource(segment.range());
}

template <TimedSegment S>
std::optional<std::size_t> indexOf(const std::vector<S>& segments, const Uuid& id) {
    for (std::size_t i = 0; i < segments.size(); ++i)
        if (segments[i].id == id) return i;
    return std::nullopt;
}

template <TimedSegment S>
S* findSegment(std::vector<S>& segments, const Uuid& id) {
    const auto i = indexOf(segments, id);
    return i ? &segments[*i] : nullptr;
}

template <TimedSegment S>
void sortByStart(std::vector<S>& segments) {
    std::stable_sort(segments.begin(), segments.end(), [](const S& a, const S& b) { return a.start < b.start; });
}

template <TimedSegment S>
void removeAll(std::vector<S>& segments, const Uuid& id) {
    std::erase_if(segments, [&id](const S& s) { return s.id == id; });
}

template <TimedSegment S>
void runEdit(std::vector<S>& segments, const Uuid& id, const std::function<void(S&)>& edit) {
    if (S* s = findSegment(segments, id); s != nullptr && edit) edit(*s);
}

void markUserEdited(std::vector<ZoomSegment>& zooms, const Uuid& id) {
    if (ZoomSegment* z = findSegment(zooms, id)) z->isUserEdited = true;
}

}  // namespace

// ---- Generic track operations -------------------------------------------------------------

template <TimedSegment S>
std::pair<double, double> Project::segmentBounds(const std::vector<S>& segments, std::size_t index,
                                                 const TimelineMapper& mapper) {
    const double d = mapper.outputDuration();
    if (index >= segments.size()) return {0, d};
    const auto own = outputSpan(segments[index], mapper);
    if (!own) return {0, d};
    double lo = 0;
    double hi = d;
    for (std::size_t j = 0; j < segments.size(); ++j) {
        if (j == index) continue;
        const auto span = outputSpan(segments[j], mapper);
        if (!span) continue;
        if (span->end <= own->start + kBoundsTolerance && span->end >= lo) lo = span->end;
        if (span->start >= own->end - kBoundsTolerance && span->start < hi) hi = span->start;
    }
    return {lo, hi};
}

template <TimedSegment S>
std::optional<TimeRange> Project::placement(const std::vector<S>& segments, double t, double length,
                                            double minLength, const TimelineMapper& mapper) {
    const double d = mapper.outputDuration();
    if (!(d > 0)) return std::nullopt;
    double lo = 0;
    double hi = d;
    for (const S& s : segments) {
        const auto span = outputSpan(s, mapper);
        if (!span) continue;
        if (span->start <= t && t < span->end) return std::nullopt;
        if (span->end <= t && span->end > lo) lo = span->end;
        if (span->start > t && span->start < hi) hi = span->start;
    }
    if (hi - lo < minLength) return std::nullopt;
    const double w = std::min(hi, std::max(lo, t));
    const TimeRange out = w + length <= hi ? TimeRange{w, w + length} : TimeRange{std::max(lo, hi - length), hi};
    return TimeRange{mapper.sourceAtOutput(out.start).time, mapper.sourceAtOutput(out.end).time};
}

template <TimedSegment S>
std::vector<S> Project::moved(std::vector<S> segments, const Uuid& id, double t, const TimelineMapper& mapper) {
    const auto k = indexOf(segments, id);
    if (!k) return segments;
    const auto span = outputSpan(segments[*k], mapper);
    if (!span) return segments;
    const double length = span->end - span->start;
    const auto [lo, hi] = segmentBounds(segments, *k, mapper);
    const double newStart = std::min(std::max(lo, hi - length), std::max(lo, t));
    segments[*k].start = mapper.sourceAtOutput(newStart).time;
    segments[*k].end = mapper.sourceAtOutput(std::min(hi, newStart + length)).time;
    return segments;
}

template <TimedSegment S>
std::vector<S> Project::resized(std::vector<S> segments, const Uuid& id, ClipEdge edge, double x, double minLength,
                                const TimelineMapper& mapper) {
    const auto k = indexOf(segments, id);
    if (!k) return segments;
    const auto span = outputSpan(segments[*k], mapper);
    if (!span) return segments;
    const auto [lo, hi] = segmentBounds(segments, *k, mapper);
    if (edge == ClipEdge::end) {
        const double value = std::min(hi, std::max(span->start + minLength, x));
        segments[*k].end = mapper.sourceAtOutput(value).time;
    } else {
        const double value = std::min(span->end - minLength, std::max(lo, x));
        segments[*k].start = mapper.sourceAtOutput(value).time;
    }
    return segments;
}

#define QM_INSTANTIATE_TRACK_OPERATIONS(S)                                                                        \
    template std::pair<double, double> Project::segmentBounds<S>(const std::vector<S>&, std::size_t,             \
                                                                 const TimelineMapper&);                          \
    template std::optional<TimeRange> Project::placement<S>(const std::vector<S>&, double, double, double,        \
                                                            const TimelineMapper&);                               \
    template std::vector<S> Project::moved<S>(std::vector<S>, const Uuid&, double, const TimelineMapper&);       \
    template std::vector<S> Project::resized<S>(std::vector<S>, const Uuid&, ClipEdge, double, double,           \
                                                const TimelineMapper&);

QM_INSTANTIATE_TRACK_OPERATIONS(ZoomSegment)
QM_INSTANTIATE_TRACK_OPERATIONS(LayoutSegment)
QM_INSTANTIATE_TRACK_OPERATIONS(MaskSegment)
QM_INSTANTIATE_TRACK_OPERATIONS(CalloutSegment)
#undef QM_INSTANTIATE_TRACK_OPERATIONS

// ---- Zooms ----------------------------------------------------------------------------------

std::optional<Uuid> Project::addZoomAtOutput(double t, const std::vector<ClickEvent>& clicks, ZoomStyle style) {
    const auto range = placement(zooms, t, kZoomLength, kZoomMinLength, TimelineMapper(clips));
    if (!range) return std::nullopt;
    std::int64_t n = 0;
    for (const ClickEvent& c : clicks)
        if (range->start <= c.t && c.t < range->end) ++n;
    ZoomSegment z;
    z.id = Uuid::random();
    z.start = range->start;
    z.end = range->end;
    z.mode = n > 0 ? ZoomMode::automatic : ZoomMode::manual;
    z.style = style;
    z.origin = ZoomOrigin::manual;
    z.note = std::nullopt;
    z.level = look.defaultZoomLevel;
    z.focus = Point2::center;
    z.instant = false;
    z.lensSize = ZoomSegment::defaultLensSize;
    z.isEnabled = true;
    z.clickCount = n;
    z.isUserEdited = true;
    z.elementRect = std::nullopt;
    const Uuid id = z.id;
    zooms.push_back(std::move(z));
    sortByStart(zooms);
    return id;
}

void Project::moveZoom(const Uuid& id, double toOutputStart) {
    zooms = moved(std::move(zooms), id, toOutputStart, TimelineMapper(clips));
    markUserEdited(zooms, id);
}

void Project::resizeZoom(const Uuid& id, ClipEdge edge, double toOutput) {
    zooms = resized(std::move(zooms), id, edge, toOutput, kZoomMinLength, TimelineMapper(clips));
    markUserEdited(zooms, id);
}

void Project::updateZoom(const Uuid& id, const std::function<void(ZoomSegment&)>& edit) {
    ZoomSegment* z = findSegment(zooms, id);
    if (z == nullptr) return;
    if (edit) edit(*z);
    z->level = ZoomSegment::levelRange.clamped(z->level);
    z->isUserEdited = true;
}

void Project::removeZoom(const Uuid& id) { removeAll(zooms, id); }

// ---- Layouts --------------------------------------------------------------------------------

std::optional<Uuid> Project::addLayoutAtOutput(double t) {
    const auto range = placement(layouts, t, kLayoutLength, kLayoutMinLength, TimelineMapper(clips));
    if (!range) return std::nullopt;
    LayoutSegment l;
    l.id = Uuid::random();
    l.start = range->start;
    l.end = range->end;
    l.layout = CameraLayout::fullscreen;
    l.splitCameraFraction = kNewLayoutSplitFraction;
    const Uuid id = l.id;
    layouts.push_back(l);
    sortByStart(layouts);
    return id;
}

void Project::moveLayout(const Uuid& id, double toOutputStart) {
    layouts = moved(std::move(layouts), id, toOutputStart, TimelineMapper(clips));
}

void Project::resizeLayout(const Uuid& id, ClipEdge edge, double toOutput) {
    layouts = resized(std::move(layouts), id, edge, toOutput, kLayoutMinLength, TimelineMapper(clips));
}

void Project::updateLayout(const Uuid& id, const std::function<void(LayoutSegment&)>& edit) {
    runEdit(layouts, id, edit);
}

void Project::removeLayout(const Uuid& id) { removeAll(layouts, id); }

// ---- Masks ----------------------------------------------------------------------------------

std::optional<Uuid> Project::addMaskAtOutput(double t, MaskKind kind) {
    const auto range = placement(masks, t, kMaskLength, kMaskMinLength, TimelineMapper(clips));
    if (!range) return std::nullopt;
    MaskSegment m;
    m.id = Uuid::random();
    m.start = range->start;
    m.end = range->end;
    m.kind = kind;
    m.rect = {0.35, 0.35, 0.3, 0.15};
    m.cornerRadius = 0.15;
    m.opacity = 0.65;
    m.blurRadius = 0.02;
    m.isEnabled = true;
    m.regions.clear();
    m.isAutoRedaction = false;
    const Uuid id = m.id;
    masks.push_back(std::move(m));
    sortByStart(masks);
    return id;
}

void Project::moveMask(const Uuid& id, double toOutputStart) {
    masks = moved(std::move(masks), id, toOutputStart, TimelineMapper(clips));
}

void Project::resizeMask(const Uuid& id, ClipEdge edge, double toOutput) {
    masks = resized(std::move(masks), id, edge, toOutput, kMaskMinLength, TimelineMapper(clips));
}

void Project::updateMask(const Uuid& id, const std::function<void(MaskSegment&)>& edit) { runEdit(masks, id, edit); }

void Project::removeMask(const Uuid& id) { removeAll(masks, id); }

// ---- Regenerating ---------------------------------------------------------------------------

void Project::regenerateZooms(const std::vector<ClickEvent>& clicks, Size2 sourcePointSize,
                              const AutoZoomParameters& parameters) {
    std::vector<ZoomSegment> kept;
    for (const ZoomSegment& z : zooms)
        if (z.isUserEdited || z.mode == ZoomMode::manual) kept.push_back(z);
    AutoZoomParameters p = parameters;
    p.baseLevel = look.defaultZoomLevel;
    std::vector<ZoomSegment> result = kept;
    for (ZoomSegment g : AutoZoomEngine::generate(clicks, sourceDuration, sourcePointSize, p)) {
        for (const ZoomSegment& c : kept) {
            if (!(g.start < c.end && g.end > c.start)) continue;
            if (c.start > g.start) g.end = c.start;  // keep the part before the user's zoom
            else g.start = std::max(g.start, c.end);  // keep the part after it
        }
        if (g.end - g.start >= p.minDuration) result.push_back(std::move(g));
    }
    sortByStart(result);
    zooms = std::move(result);
}

}  // namespace qm
