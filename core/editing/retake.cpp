// A retake replaces one source range of a recording with a new take. The project follows:
// the take gets its own clip, whatever lay inside the range goes, and everything after it
// moves by the change in length.
#include "core/editing/retake.hpp"

#include <algorithm>
#include <optional>

#include "core/model/project.hpp"
#include "core/editing/auto_zoom.hpp"
#include "core/package/cursor_log.hpp"
#include "core/package/key_log.hpp"

namespace qm {

std::set<std::int64_t> retakenKeyPositions(const std::set<std::int64_t>& positions,
                                           const std::vector<KeyEvent>& oldEvents,
                                           const std::vector<KeyEvent>& takeEvents, const TimeRange& range,
                                           double takeDuration) {
    std::int64_t takeKept = 0;
    for (const KeyEvent& k : takeEvents)
        if (k.t <= takeDuration) ++takeKept;
    std::int64_t beforeKept = 0;
    for (const KeyEvent& k : oldEvents)
        if (k.t < range.start) ++beforeKept;

    // New position of every old event, or -1 when the rewrite drops it.
    std::vector<std::int64_t> moved(oldEvents.size(), -1);
    std::int64_t before = 0;
    std::int64_t after = 0;
    for (std::size_t i = 0; i < oldEvents.size(); ++i) {
        const double t = oldEvents[i].t;
        if (t < range.start) moved[i] = before++;
        else if (t >= range.end) moved[i] = beforeKept + takeKept + after++;
    }
    std::set<std::int64_t> out;
    for (const std::int64_t p : positions) {
        if (p < 0 || static_cast<std::uint64_t>(p) >= oldEvents.size()) continue;
        const std::int64_t n = moved[static_cast<std::size_t>(p)];
        if (n >= 0) out.insert(n);
    }
    return out;
}

namespace {

// Where the splice puts one timed segment: unchanged before the range, moved after it, cut
// at the range's start or moved to the take's end when it crosses an edge, dropped inside.
template <TimedSegment S>
std::optional<S> splicedSegment(S seg, double s, double e, double takeEnd, double delta) {
    if (seg.end <= s) return seg;
    if (seg.start >= e) {
        seg.start += delta;
        seg.end += delta;
        return seg;
    }
    if (seg.start < s) {
        // The part after the range is not kept, even when the segment spans the whole range.
        seg.end = s;
        if (s - seg.start >= Clip::minDuration) return seg;
        return std::nullopt;
    }
    if (seg.end > e) {
        seg.start = takeEnd;
        seg.end += delta;
        if (seg.end - seg.start >= Clip::minDuration) return seg;
        return std::nullopt;
    }
    return std::nullopt;
}

template <TimedSegment S>
std::vector<S> splicedSegments(const std::vector<S>& segments, double s, double e, double takeEnd, double delta) {
    std::vector<S> out;
    out.reserve(segments.size());
    for (const S& seg : segments)
        if (auto spliced = splicedSegment(seg, s, e, takeEnd, delta)) out.push_back(std::move(*spliced));
    return out;
}

void spliceRegions(MaskSegment& mask, double s, double e, double delta) {
    std::vector<MaskRegion> regions;
    for (const MaskRegion& region : mask.regions) {
        std::vector<MaskKeyframe> keyframes;
        for (MaskKeyframe k : region.keyframes) {
            if (s <= k.t && k.t < e) continue;
            if (k.t >= e) k.t += delta;
            keyframes.push_back(k);
        }
        if (keyframes.empty()) continue;
        // The constructor sorts the keyframes by time, keeping equal times in order.
        regions.emplace_back(std::move(keyframes), region.label);
    }
    mask.regions = std::move(regions);
}

}  // namespace

Project Project::applyingRetake(const TimeRange& range, double takeDuration, const std::vector<ClickEvent>& takeClicks,
                                Size2 takePointSize, bool createZooms, const std::vector<KeyEvent>& oldKeyEvents,
                                const std::vector<KeyEvent>& takeKeyEvents) const {
    const double s = range.start;
    const double e = range.end;
    const double T = takeDuration;
    const double delta = T - (e - s);
    const double takeEnd = s + T;
    Project p = *this;

    // Clips: the kept front, the take, the moved rest.
    const Clip take{.id = Uuid::random(), .sourceStart = s, .sourceEnd = takeEnd};
    bool takeAdded = false;
    std::vector<Clip> clipsOut;
    clipsOut.reserve(clips.size() + 2);
    for (const Clip& c : clips) {
        if (c.sourceEnd <= s) {
            clipsOut.push_back(c);
            continue;
        }
        if (c.sourceStart < s && s - c.sourceStart >= Clip::minDuration) {
            Clip front = c;
            front.sourceEnd = s;
            clipsOut.push_back(front);
        }
        if (!takeAdded) {
            clipsOut.push_back(take);
            takeAdded = true;
        }
        if (c.sourceEnd > e) {
            Clip rest = c;
            rest.id = Uuid::random();
            rest.sourceStart = std::max(c.sourceStart, e) + delta;
            rest.sourceEnd = c.sourceEnd + delta;
            if (rest.sourceEnd - rest.sourceStart >= Clip::minDuration) clipsOut.push_back(rest);
        }
    }
    if (!takeAdded) clipsOut.push_back(take);
    std::stable_sort(clipsOut.begin(), clipsOut.end(),
                     [](const Clip& a, const Clip& b) { return a.sourceStart < b.sourceStart; });
    p.clips = std::move(clipsOut);

    // The recording's new length.
    p.sourceDuration += delta;

    // Segment tracks; the keyframes of kept masks follow the recording too.
    p.zooms = splicedSegments(zooms, s, e, takeEnd, delta);
    p.layouts = splicedSegments(layouts, s, e, takeEnd, delta);
    p.callouts = splicedSegments(callouts, s, e, takeEnd, delta);
    p.masks = splicedSegments(masks, s, e, takeEnd, delta);
    for (MaskSegment& m : p.masks) spliceRegions(m, s, e, delta);

    // Chapters and hidden flags inside the range go; later ones move.
    std::vector<Chapter> chaptersOut;
    for (Chapter c : chapters) {
        if (s <= c.start && c.start < e) continue;
        if (c.start >= e) c.start += delta;
        chaptersOut.push_back(std::move(c));
    }
    p.chapters = std::move(chaptersOut);
    std::vector<double> flagsOut;
    for (double t : hiddenFlags) {
        if (s <= t && t < e) continue;
        flagsOut.push_back(t >= e ? t + delta : t);
    }
    p.hiddenFlags = std::move(flagsOut);

    // Words touching the range go; later ones move.
    if (p.transcript) {
        std::vector<TranscriptWord> words;
        for (TranscriptWord w : p.transcript->words) {
            if (!(w.end <= s || w.start >= e)) continue;
            if (w.start >= e) w.start += delta;
            if (w.end >= e) w.end += delta;
            words.push_back(std::move(w));
        }
        p.transcript->words = std::move(words);
    }

    // The thumbnail time.
    if (const auto t = publishing.thumbnailTime) {
        if (s <= *t && *t < e) p.publishing.thumbnailTime = std::nullopt;
        else if (*t >= e) p.publishing.thumbnailTime = *t + delta;
    }

    // Switched-off keystrokes are positions in the key log, which the splice rewrites.
    p.keystrokes.disabledEventIDs =
        retakenKeyPositions(keystrokes.disabledEventIDs, oldKeyEvents, takeKeyEvents, range, takeDuration);

    // Click zooms for the take, left out whole where they would overlap a zoom.
    if (createZooms) {
        AutoZoomParameters parameters;
        parameters.baseLevel = look.defaultZoomLevel;
        for (ZoomSegment z : AutoZoomEngine::generate(takeClicks, T, takePointSize, parameters)) {
            z.start += s;
            z.end += s;
            const bool overlaps = std::any_of(p.zooms.begin(), p.zooms.end(), [&z](const ZoomSegment& o) {
                return o.end > z.start && z.end > o.start;
            });
            if (!overlaps) p.zooms.push_back(std::move(z));
        }
    }

    p.normalize();
    return p;
}

}  // namespace qm
