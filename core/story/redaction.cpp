#include "core/story/redaction.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "core/model/project.hpp"

namespace qm {
namespace {

// Detections of one secret this far apart (in scan intervals) still belong together.
constexpr double kLinkIntervals = 2.5;
constexpr double kMinOverlap = 0.15;      // intersection over union of two boxes
constexpr double kMaxCentreShift = 0.06;  // fractions of the frame
constexpr double kPackGap = 0.05;         // seconds between spans that share a mask

// A mask being built, with the time each of its regions must be drawn (one entry per
// region), so that a mask with too many regions can be cut into drawable pieces.
struct Draft {
    MaskSegment mask;
    std::vector<TimeRange> active;
};

bool covers(const MaskSegment& mask) { return mask.isEnabled && mask.kind != MaskKind::highlight; }

bool isFinite(const SensitiveDetection& d) {
    return std::isfinite(d.t) && std::isfinite(d.rect.x) && std::isfinite(d.rect.y) && std::isfinite(d.rect.width) &&
           std::isfinite(d.rect.height);
}

Rect2 paddedBox(const Rect2& r) {
    const double px = r.width * 0.08 + 0.004;
    const double py = r.height * 0.25 + 0.004;
    return Rect2(std::max(0.0, r.x - px), std::max(0.0, r.y - py), std::min(1.0, r.width + 2 * px),
                 std::min(1.0, r.height + 2 * py));
}

bool boxesMatch(const Rect2& a, const Rect2& b) {
    const double iw = std::max(0.0, std::min(a.maxX(), b.maxX()) - std::max(a.x, b.x));
    const double ih = std::max(0.0, std::min(a.maxY(), b.maxY()) - std::max(a.y, b.y));
    const double intersection = iw * ih;
    const double unionArea = a.width * a.height + b.width * b.height - intersection;
    if (unionArea > 0 && intersection / unionArea > kMinOverlap) return true;
    return a.center().distanceTo(b.center()) < kMaxCentreShift;
}

Draft draftOf(const MaskSegment& mask) {
    return Draft{mask, std::vector<TimeRange>(mask.regions.size(), mask.range())};
}

// A mask without regions covers its own rectangle; as a region that is two keyframes.
MaskRegion ownRectRegion(const MaskSegment& mask, double end) {
    return MaskRegion({MaskKeyframe{mask.start, mask.rect}, MaskKeyframe{end, mask.rect}}, std::nullopt);
}

void giveOwnRegionIfNone(Draft& d) {
    if (!d.mask.regions.empty()) return;
    d.mask.regions.push_back(ownRectRegion(d.mask, d.mask.end));
    d.active.push_back(d.mask.range());
}

// Appends m's regions (or its own rectangle) to `into` and widens its span.
void fold(Draft& into, Draft m) {
    giveOwnRegionIfNone(into);
    giveOwnRegionIfNone(m);
    for (std::size_t i = 0; i < m.mask.regions.size(); ++i) {
        into.mask.regions.push_back(std::move(m.mask.regions[i]));
        into.active.push_back(m.active[i]);
    }
    into.mask.start = std::min(into.mask.start, m.mask.start);
    into.mask.end = std::max(into.mask.end, m.mask.end);
}

// One region over several: at every keyframe time of any of them, the box around all.
MaskRegion combinedRegion(const std::vector<const MaskRegion*>& regions) {
    std::vector<double> times;
    std::vector<std::string> labels;
    for (const MaskRegion* r : regions) {
        for (const MaskKeyframe& k : r->keyframes) times.push_back(k.t);
        if (r->label && std::find(labels.begin(), labels.end(), *r->label) == labels.end()) labels.push_back(*r->label);
    }
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    std::vector<MaskKeyframe> keyframes;
    for (double t : times) {
        std::optional<Rect2> box;
        for (const MaskRegion* r : regions) {
            const auto rect = r->rectAt(t);
            if (!rect) continue;
            if (!box) {
                box = *rect;
                continue;
            }
            const double x0 = std::min(box->minX(), rect->minX());
            const double y0 = std::min(box->minY(), rect->minY());
            box = Rect2(x0, y0, std::max(box->maxX(), rect->maxX()) - x0, std::max(box->maxY(), rect->maxY()) - y0);
        }
        if (box) keyframes.push_back({t, *box});
    }
    std::optional<std::string> label;
    for (const std::string& l : labels) label = label ? *label + ", " + l : l;
    return MaskRegion(std::move(keyframes), std::move(label));
}

// A mask draws at most maxRects regions. A draft with more is cut in time into
// consecutive masks, each holding only the regions active during its own time; where more
// regions than that are active at once, the surplus shares one covering region.
std::vector<MaskSegment> drawable(const Draft& d) {
    constexpr std::size_t cap = MaskSegment::maxRects;
    if (d.mask.regions.size() <= cap) return {d.mask};

    std::vector<double> cuts{d.mask.start, d.mask.end};
    for (const TimeRange& a : d.active) {
        cuts.push_back(clamp(a.start, d.mask.start, d.mask.end));
        cuts.push_back(clamp(a.end, d.mask.start, d.mask.end));
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    if (cuts.size() == 1) cuts.push_back(cuts.front());

    const auto activeIn = [&](double lo, double hi) {
        std::vector<std::size_t> out;
        for (std::size_t i = 0; i < d.active.size(); ++i) {
            const TimeRange& a = d.active[i];
            const bool overlaps = a.start < hi && a.end > lo;
            const bool degenerateTouch = (a.end <= a.start || hi <= lo) && a.start <= hi && a.end >= lo;
            if (overlaps || degenerateTouch) out.push_back(i);
        }
        return out;
    };

    struct Piece {
        double start;
        double end;
        std::vector<std::size_t> regions;  // ascending region indices
    };
    std::vector<Piece> pieces;
    for (std::size_t j = 0; j + 1 < cuts.size(); ++j) {
        const double lo = cuts[j];
        const double hi = cuts[j + 1];
        std::vector<std::size_t> act = activeIn(lo, hi);
        if (!pieces.empty()) {
            Piece& last = pieces.back();
            std::vector<std::size_t> joined;
            std::set_union(last.regions.begin(), last.regions.end(), act.begin(), act.end(), std::back_inserter(joined));
            if (last.regions.empty() || joined.size() <= cap || joined == last.regions) {
                last.end = hi;
                last.regions = std::move(joined);
                continue;
            }
        }
        pieces.push_back({lo, hi, std::move(act)});
    }

    std::vector<MaskSegment> out;
    for (const Piece& piece : pieces) {
        MaskSegment m = d.mask;
        if (!out.empty()) m.id = Uuid::random();
        m.start = piece.start;
        m.end = piece.end;
        m.regions.clear();
        std::vector<const MaskRegion*> surplus;
        for (std::size_t k = 0; k < piece.regions.size(); ++k) {
            const MaskRegion& region = d.mask.regions[piece.regions[k]];
            if (piece.regions.size() <= cap || k + 1 < cap)
                m.regions.push_back(region);
            else
                surplus.push_back(&region);
        }
        if (!surplus.empty()) m.regions.push_back(combinedRegion(surplus));
        out.push_back(std::move(m));
    }
    return out;
}

template <class T>
void stableSortByStart(std::vector<T>& items) {
    std::stable_sort(items.begin(), items.end(), [](const T& a, const T& b) { return a.mask.start < b.mask.start; });
}

}  // namespace

std::vector<MaskSegment> RedactionTracker::segments(const std::vector<SensitiveDetection>& detections, double duration,
                                                    double sampleInterval) {
    std::vector<SensitiveDetection> sorted;
    std::copy_if(detections.begin(), detections.end(), std::back_inserter(sorted), isFinite);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const SensitiveDetection& a, const SensitiveDetection& b) { return a.t < b.t; });

    struct Track {
        SensitiveKind kind;
        std::vector<MaskKeyframe> keyframes;
    };
    std::vector<Track> tracks;
    for (const SensitiveDetection& d : sorted) {
        const Rect2 box = paddedBox(d.rect);
        Track* continued = nullptr;
        for (auto it = tracks.rbegin(); it != tracks.rend(); ++it) {
            if (it->kind != d.kind) continue;
            const MaskKeyframe& last = it->keyframes.back();
            if (!(last.t < d.t && d.t - last.t <= kLinkIntervals * sampleInterval)) continue;
            if (!boxesMatch(box, last.rect)) continue;
            continued = &*it;
            break;
        }
        if (continued)
            continued->keyframes.push_back({d.t, box});
        else
            tracks.push_back({d.kind, {MaskKeyframe{d.t, box}}});
    }

    struct Span {
        double start;
        double end;
        MaskRegion region;
    };
    std::vector<Span> spans;
    for (const Track& track : tracks) {
        const double start = std::max(0.0, track.keyframes.front().t - sampleInterval);
        const double end = std::min(duration, track.keyframes.back().t + sampleInterval);
        spans.push_back({start, end, MaskRegion(track.keyframes, std::string(title(track.kind)))});
    }
    std::stable_sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.start < b.start; });

    std::vector<Draft> drafts;
    for (Span& span : spans) {
        if (!drafts.empty() && span.start <= drafts.back().mask.end + kPackGap) {
            Draft& last = drafts.back();
            last.mask.end = std::max(last.mask.end, span.end);
            last.mask.regions.push_back(std::move(span.region));
            last.active.push_back({span.start, span.end});
            continue;
        }
        MaskSegment mask;
        mask.id = Uuid::random();
        mask.start = span.start;
        mask.end = span.end;
        mask.kind = MaskKind::blur;
        mask.rect = span.region.keyframes.front().rect;
        mask.cornerRadius = 0.2;
        mask.opacity = 1.0;
        mask.blurRadius = 0.035;
        mask.isEnabled = true;
        mask.regions = {std::move(span.region)};
        mask.isAutoRedaction = true;
        drafts.push_back({std::move(mask), {TimeRange{span.start, span.end}}});
    }

    std::vector<MaskSegment> out;
    for (const Draft& d : drafts)
        for (MaskSegment& m : drawable(d)) out.push_back(std::move(m));
    return out;
}

std::vector<MaskSegment> masksApplyingRedactions(const std::vector<MaskSegment>& masks,
                                                 const std::vector<MaskSegment>& redactions) {
    // The user's own masks stay; earlier automatic ones are replaced.
    std::vector<Draft> kept;
    for (const MaskSegment& m : masks)
        if (!m.isAutoRedaction) kept.push_back(draftOf(m));

    // A redaction that meets a mask which hides what it covers joins that mask.
    std::vector<Draft> added;
    for (const MaskSegment& m : redactions) {
        auto host = std::find_if(kept.begin(), kept.end(), [&](const Draft& k) {
            return k.mask.start < m.end && k.mask.end > m.start && covers(k.mask);
        });
        if (host != kept.end())
            fold(*host, draftOf(m));
        else
            added.push_back(draftOf(m));
    }

    std::vector<Draft> pending = std::move(kept);
    for (Draft& d : added) pending.push_back(std::move(d));
    stableSortByStart(pending);

    const auto insertPending = [&](Draft d) {
        auto at = std::upper_bound(pending.begin(), pending.end(), d.mask.start,
                                   [](double start, const Draft& x) { return start < x.mask.start; });
        pending.insert(at, std::move(d));
    };

    // Fold what overlaps. Where a mask that hides meets one that does not (a highlight or
    // a disabled mask), the hiding one keeps the shared time, so no secret shows through.
    std::vector<Draft> result;
    while (!pending.empty()) {
        Draft m = std::move(pending.front());
        pending.erase(pending.begin());
        if (result.empty() || !(m.mask.start < result.back().mask.end)) {
            result.push_back(std::move(m));
            continue;
        }
        Draft& last = result.back();
        if (covers(last.mask) == covers(m.mask)) {
            const bool bothAutomatic = last.mask.isAutoRedaction && m.mask.isAutoRedaction;
            fold(last, std::move(m));
            last.mask.isAutoRedaction = bothAutomatic;
        } else if (covers(last.mask)) {
            m.mask.start = last.mask.end;
            if (m.mask.end > m.mask.start) insertPending(std::move(m));
        } else {
            if (last.mask.end > m.mask.end) {
                Draft rest = last;
                rest.mask.id = Uuid::random();
                rest.mask.start = m.mask.end;
                insertPending(std::move(rest));
            }
            last.mask.end = m.mask.start;
            if (!(last.mask.end > last.mask.start)) result.pop_back();
            result.push_back(std::move(m));
        }
    }

    std::vector<MaskSegment> out;
    for (const Draft& d : result)
        for (MaskSegment& m : drawable(d)) out.push_back(std::move(m));
    return out;
}

}  // namespace qm

namespace qm {

void Project::applyRedactions(const std::vector<MaskSegment>& redactions) {
    masks = masksApplyingRedactions(masks, redactions);
    normalize();
}

}  // namespace qm
