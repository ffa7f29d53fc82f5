#pragma once
// The one translation between source time (the recording's clock) and output time (the
// edited video). Built from a clip list; immutable; every query has a defined answer.
// Lookups assume normalized clips: sorted by start, not overlapping, positive length.
#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

#include "core/model/clip.hpp"
#include "core/model/geometry.hpp"

namespace qm {

class TimelineMapper {
public:
    // Where an output time lands in the recording, and in which clip.
    struct SourcePosition {
        double time = 0;
        std::size_t clipIndex = 0;
        friend bool operator==(const SourcePosition&, const SourcePosition&) = default;
    };

    // A stretch of the recording that no clip keeps.
    struct RemovedGap {
        std::size_t beforeClip = 0;  // the index that restoring the gap takes
        TimeRange gap;               // source seconds
        double outputTime = 0;       // where the cut sits in the output
        friend bool operator==(const RemovedGap&, const RemovedGap&) = default;
    };

    TimelineMapper() : TimelineMapper(std::vector<Clip>{}) {}
    explicit TimelineMapper(std::vector<Clip> clips);

    const std::vector<Clip>& clips() const { return clips_; }
    // Output start of each clip, then the output duration: one entry more than clips().
    const std::vector<double>& outputStarts() const { return outputStarts_; }
    double outputDuration() const { return outputStarts_.back(); }

    // The clip holding a source time (half-open), or absent.
    std::optional<std::size_t> clipIndexAtSource(double t) const;
    // Output time of a source time; absent in removed gaps, before the first clip and after
    // the last one (its exact end maps to the output duration).
    std::optional<double> outputAtSource(double t) const;
    // As outputAtSource, but a time in a gap maps to where the next kept clip begins.
    double nearestOutputAtSource(double t) const;
    // Source time of an output time, clamped to the first start and the last end.
    SourcePosition sourceAtOutput(double t) const;
    // The last clip whose output start is at or before t: the later clip wins at a boundary.
    std::size_t clipIndexAtOutput(double t) const;
    // The output pieces of a source range, touching pieces joined, in output order.
    std::vector<TimeRange> outputRangesForSource(const TimeRange& range) const;
    // One range from the first piece's start to the last piece's end, or absent.
    std::optional<TimeRange> outputSpanForSource(const TimeRange& range) const;
    // The parts of a recording of the given length that no clip keeps (gaps over 1e-6 s).
    std::vector<RemovedGap> removedGaps(double sourceDuration) const;

    friend bool operator==(const TimelineMapper&, const TimelineMapper&) = default;

    // Reads sourceAtOutput at output times that mostly rise, as the motion simulation does: it
    // keeps the clip of its last answer, so an answer inside that clip needs no search. Every
    // answer is exactly sourceAtOutput's, at any time and in any order. The mapper must outlive it.
    class Reader {
    public:
        explicit Reader(const TimelineMapper& mapper);

        SourcePosition sourceAtOutput(double t) {
            if (from_ < t && t < to_) return {std::min(sourceEnd_, sourceStart_ + (t - from_) * speed_), index_};
            return enter(t);
        }

    private:
        SourcePosition enter(double t);

        const TimelineMapper* mapper_;
        bool keepsClips_;  // the output starts rise, as normalized clips give
        // Strictly between from_ (its output start, at least 0) and to_, the clip index_.
        double from_ = 0;
        double to_ = 0;
        std::size_t index_ = 0;
        double sourceStart_ = 0, sourceEnd_ = 0, speed_ = 1;
    };

private:
    std::vector<Clip> clips_;
    std::vector<double> outputStarts_;
};

// The two lookups every rendered frame and every motion step make, inline.

inline TimelineMapper::SourcePosition TimelineMapper::sourceAtOutput(double t) const {
    if (clips_.empty()) return {0, 0};
    if (t <= 0) return {clips_.front().sourceStart, 0};
    if (t >= outputDuration()) return {clips_.back().sourceEnd, clips_.size() - 1};
    const std::size_t i = clipIndexAtOutput(t);
    const Clip& c = clips_[i];
    return {std::min(c.sourceEnd, c.sourceStart + (t - outputStarts_[i]) * c.speed), i};
}

inline std::size_t TimelineMapper::clipIndexAtOutput(double t) const {
    if (clips_.size() < 2) return 0;
    std::size_t lo = 0;
    std::size_t hi = clips_.size() - 1;
    while (lo < hi) {
        const std::size_t mid = (lo + hi + 1) / 2;
        if (t >= outputStarts_[mid]) lo = mid;
        else hi = mid - 1;
    }
    return lo;
}

}  // namespace qm
