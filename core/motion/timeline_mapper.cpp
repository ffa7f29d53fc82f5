#include "core/motion/timeline_mapper.hpp"

#include <algorithm>
#include <cmath>

namespace qm {

TimelineMapper::TimelineMapper(std::vector<Clip> clips) : clips_(std::move(clips)) {
    outputStarts_.reserve(clips_.size() + 1);
    double sum = 0;
    for (const Clip& c : clips_) {
        outputStarts_.push_back(sum);
        sum += (c.sourceEnd - c.sourceStart) / c.speed;
    }
    outputStarts_.push_back(sum);
}

TimelineMapper::Reader::Reader(const TimelineMapper& mapper)
    : mapper_(&mapper),
      keepsClips_(std::adjacent_find(mapper.outputStarts_.begin(), mapper.outputStarts_.end(),
                                     [](double a, double b) { return !(a <= b); }) == mapper.outputStarts_.end()) {}

TimelineMapper::SourcePosition TimelineMapper::Reader::enter(double t) {
    const TimelineMapper& m = *mapper_;
    if (!m.clips_.empty() && keepsClips_) {
        // The output starts begin at 0: past from_ is past the first start.
        index_ = m.clipIndexAtOutput(t);
        const Clip& c = m.clips_[index_];
        sourceStart_ = c.sourceStart;
        sourceEnd_ = c.sourceEnd;
        speed_ = c.speed;
        from_ = m.outputStarts_[index_];
        to_ = m.outputStarts_[index_ + 1];
    }
    return m.sourceAtOutput(t);
}

std::optional<std::size_t> TimelineMapper::clipIndexAtSource(double t) const {
    if (clips_.empty()) return std::nullopt;
    // Signed bounds: hi may step below zero.
    std::ptrdiff_t lo = 0;
    std::ptrdiff_t hi = static_cast<std::ptrdiff_t>(clips_.size()) - 1;
    while (lo <= hi) {
        const std::ptrdiff_t mid = (lo + hi) / 2;
        const Clip& c = clips_[static_cast<std::size_t>(mid)];
        if (c.sourceStart > t) hi = mid - 1;
        else if (t >= c.sourceEnd) lo = mid + 1;
        else return static_cast<std::size_t>(mid);
    }
    return std::nullopt;
}

std::optional<double> TimelineMapper::outputAtSource(double t) const {
    if (auto i = clipIndexAtSource(t)) {
        const Clip& c = clips_[*i];
        return outputStarts_[*i] + (t - c.sourceStart) / c.speed;
    }
    if (clips_.empty()) return std::nullopt;
    if (t == clips_.back().sourceEnd) return outputDuration();
    return std::nullopt;
}

double TimelineMapper::nearestOutputAtSource(double t) const {
    if (auto o = outputAtSource(t)) return *o;
    for (std::size_t i = 0; i < clips_.size(); ++i)
        if (clips_[i].sourceStart > t) return outputStarts_[i];
    return outputDuration();
}

std::vector<TimeRange> TimelineMapper::outputRangesForSource(const TimeRange& r) const {
    std::vector<TimeRange> out;
    for (std::size_t i = 0; i < clips_.size(); ++i) {
        const Clip& c = clips_[i];
        const double lo = std::max(r.start, c.sourceStart);
        const double hi = std::min(r.end, c.sourceEnd);
        if (!(hi > lo)) continue;
        const TimeRange piece{outputStarts_[i] + (lo - c.sourceStart) / c.speed,
                              outputStarts_[i] + (hi - c.sourceStart) / c.speed};
        if (!out.empty() && std::abs(out.back().end - piece.start) < 1e-9) out.back().end = piece.end;
        else out.push_back(piece);
    }
    return out;
}

std::optional<TimeRange> TimelineMapper::outputSpanForSource(const TimeRange& r) const {
    const auto pieces = outputRangesForSource(r);
    if (pieces.empty()) return std::nullopt;
    return TimeRange{pieces.front().start, pieces.back().end};
}

std::vector<TimelineMapper::RemovedGap> TimelineMapper::removedGaps(double sourceDuration) const {
    std::vector<RemovedGap> out;
    double prevEnd = 0;
    for (std::size_t i = 0; i < clips_.size(); ++i) {
        const Clip& c = clips_[i];
        if (c.sourceStart > prevEnd + 1e-6) out.push_back({i, {prevEnd, c.sourceStart}, outputStarts_[i]});
        prevEnd = c.sourceEnd;
    }
    if (sourceDuration > prevEnd + 1e-6)
        out.push_back({clips_.size(), {prevEnd, sourceDuration}, outputDuration()});
    return out;
}

}  // namespace qm
