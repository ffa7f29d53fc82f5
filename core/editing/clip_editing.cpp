// The operations that change a project's clip list: cutting, removing, trimming, restoring
// gaps, joining neighbours, speed and volume, cutting out source ranges, giving a range its
// own speed, and deleting transcript words with their footage.
#include <algorithm>
#include <cmath>

#include "core/model/project.hpp"
#include "core/motion/timeline_mapper.hpp"

namespace qm {
namespace {

// Joined clips must touch within this tolerance.
constexpr double kAdjacency = 1e-9;
// A deleted word takes at most this much of the pause on each side.
constexpr double kWordPause = 0.15;

std::vector<Clip>::iterator findById(std::vector<Clip>& clips, const Uuid& id) {
    return std::find_if(clips.begin(), clips.end(), [&id](const Clip& c) { return c.id == id; });
}

Clip withNewId(Clip c) {
    c.id = Uuid::random();
    return c;
}

}  // namespace

bool Project::splitAtOutput(double t) {
    const TimelineMapper map = TimelineMapper(clips);
    const auto [s, i] = map.sourceAtOutput(t);
    if (i >= clips.size()) return false;
    const Clip c = clips[i];
    // Written so that a NaN time never passes.
    if (!(s - c.sourceStart >= Clip::minDuration) || !(c.sourceEnd - s >= Clip::minDuration)) return false;
    Clip first = c;
    first.sourceEnd = s;
    Clip second = withNewId(c);
    second.sourceStart = s;
    clips[i] = first;
    clips.insert(clips.begin() + static_cast<std::ptrdiff_t>(i) + 1, second);
    return true;
}

bool Project::removeClip(const Uuid& id) {
    if (clips.size() <= 1) return false;
    const auto it = findById(clips, id);
    if (it == clips.end()) return false;
    clips.erase(it);
    return true;
}

void Project::trimClip(const Uuid& id, ClipEdge edge, double x) {
    const auto it = findById(clips, id);
    if (it == clips.end()) return;
    const std::size_t i = static_cast<std::size_t>(it - clips.begin());
    Clip& c = *it;
    if (edge == ClipEdge::end) {
        const double upper = i + 1 < clips.size() ? clips[i + 1].sourceStart : sourceDuration;
        const double lower = c.sourceStart + Clip::minDuration;
        c.sourceEnd = std::min(upper, std::max(lower, x));
    } else {
        const double lower = i > 0 ? clips[i - 1].sourceEnd : 0.0;
        const double upper = c.sourceEnd - Clip::minDuration;
        c.sourceStart = std::min(upper, std::max(lower, x));
    }
}

void Project::restoreGap(std::int64_t beforeClip) {
    const auto n = static_cast<std::int64_t>(clips.size());
    if (beforeClip < 0 || beforeClip > n) return;
    if (beforeClip < n) {
        const auto k = static_cast<std::size_t>(beforeClip);
        clips[k].sourceStart = k > 0 ? clips[k - 1].sourceEnd : 0.0;
    } else if (n > 0) {
        clips.back().sourceEnd = sourceDuration;
    }
    mergeCompatibleNeighbours();
}

void Project::mergeCompatibleNeighbours() {
    if (clips.size() < 2) return;
    std::vector<Clip> out;
    out.reserve(clips.size());
    out.push_back(clips.front());
    for (std::size_t i = 1; i < clips.size(); ++i) {
        Clip& p = out.back();
        const Clip& c = clips[i];
        if (std::abs(p.sourceEnd - c.sourceStart) < kAdjacency && p.hasSamePropertiesAs(c)) {
            p.sourceEnd = c.sourceEnd;
        } else {
            out.push_back(c);
        }
    }
    clips = std::move(out);
}

void Project::setSpeed(const Uuid& id, double speed) {
    const auto it = findById(clips, id);
    if (it != clips.end()) it->speed = Clip::speedRange.clamped(speed);
}

void Project::setSpeedAll(double speed) {
    for (Clip& c : clips) c.speed = Clip::speedRange.clamped(speed);
}

void Project::setVolume(const Uuid& id, double volume) {
    const auto it = findById(clips, id);
    if (it != clips.end()) it->volume = Clip::volumeRange.clamped(volume);
}

void Project::setVolumeAll(double volume) {
    for (Clip& c : clips) c.volume = Clip::volumeRange.clamped(volume);
}

void Project::removeSourceRanges(const std::vector<TimeRange>& ranges) {
    if (ranges.empty()) return;
    std::vector<Clip> current = clips;
    for (const TimeRange& r : ranges) {
        std::vector<Clip> next;
        next.reserve(current.size() + 1);
        for (const Clip& c : current) {
            const double lo = std::max(r.start, c.sourceStart);
            const double hi = std::min(r.end, c.sourceEnd);
            if (!(hi > lo)) {
                next.push_back(c);
                continue;
            }
            if (lo - c.sourceStart >= Clip::minDuration) {
                Clip left = c;
                left.sourceEnd = lo;
                next.push_back(left);
            }
            if (c.sourceEnd - hi >= Clip::minDuration) {
                Clip right = withNewId(c);
                right.sourceStart = hi;
                next.push_back(right);
            }
        }
        current = std::move(next);
    }
    if (!current.empty()) clips = std::move(current);
}

void Project::applySpeed(const TimeRange& r, double speed, bool isTyping) {
    std::vector<Clip> out;
    out.reserve(clips.size() + 2);
    for (const Clip& c : clips) {
        const double a = c.sourceStart;
        const double b = c.sourceEnd;
        const double lo = std::max(r.start, a);
        const double hi = std::min(r.end, b);
        if (!(hi - lo >= Clip::minDuration)) {
            out.push_back(c);
            continue;
        }
        double middleStart = a;
        if (lo - a >= Clip::minDuration) {
            Clip before = c;
            before.sourceEnd = lo;
            out.push_back(before);
            middleStart = lo;
        }
        const bool restAfter = b - hi >= Clip::minDuration;
        Clip middle = withNewId(c);
        middle.sourceStart = middleStart;
        middle.sourceEnd = restAfter ? hi : b;
        middle.speed = Clip::speedRange.clamped(speed);
        middle.isTypingSpeedup = isTyping;
        out.push_back(middle);
        if (restAfter) {
            Clip after = withNewId(c);
            after.sourceStart = hi;
            out.push_back(after);
        }
    }
    clips = std::move(out);
}

std::vector<TimeRange> Project::merged(std::vector<TimeRange> ranges) {
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](const TimeRange& a, const TimeRange& b) { return a.start < b.start; });
    std::vector<TimeRange> out;
    out.reserve(ranges.size());
    for (const TimeRange& r : ranges) {
        if (!out.empty() && out.back().end >= r.start) {
            out.back().end = std::max(out.back().end, r.end);
        } else {
            out.push_back(r);
        }
    }
    return out;
}

void Project::deleteWords(const std::set<Uuid>& ids) {
    if (!transcript) return;
    const std::vector<TranscriptWord>& words = transcript->words;
    std::vector<TimeRange> cuts;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const TranscriptWord& w = words[i];
        if (!ids.contains(w.id)) continue;
        const double prev = i > 0 ? words[i - 1].end : std::max(0.0, w.start - kWordPause);
        const double next = i + 1 < words.size() ? words[i + 1].start : std::min(sourceDuration, w.end + kWordPause);
        double start = w.start - prev >= 0 ? w.start - std::min(kWordPause, (w.start - prev) / 2) : w.start;
        if (start <= 0) start = 0;
        double end = next - w.end >= 0 ? w.end + std::min(kWordPause, (next - w.end) / 2) : w.end;
        end = std::min(end, sourceDuration);
        cuts.push_back({start, end});
    }
    removeSourceRanges(merged(std::move(cuts)));
    for (TranscriptWord& w : transcript->words)
        if (ids.contains(w.id)) w.isDeleted = true;
}

}  // namespace qm
