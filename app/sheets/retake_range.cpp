#include "app/sheets/retake_range.hpp"

#include <algorithm>

#include "core/motion/timeline_mapper.hpp"

namespace qm {

RetakeRange RetakeRange::suggested(const Project& project, const std::optional<Uuid>& selectedClip, double playhead) {
    const TimelineMapper mapper(project.clips);
    if (selectedClip) {
        for (std::size_t i = 0; i < project.clips.size(); ++i) {
            if (project.clips[i].id == *selectedClip) {
                return {mapper.outputStarts()[i], mapper.outputStarts()[i + 1]};
            }
        }
    }
    RetakeRange range;
    range.start = std::max(playhead - 2, 0.0);
    range.end = std::min(range.start + 6, project.outputDuration());
    return range;
}

void RetakeRange::moveStart(double value) { start = std::min(value, end - minimumLength); }

void RetakeRange::moveEnd(double value) { end = value <= start + minimumLength ? start + minimumLength : value; }

TimeRange RetakeRange::sourceRange(const std::vector<Clip>& clips) const {
    const TimelineMapper mapper(clips);
    return {mapper.sourceAtOutput(start).time, mapper.sourceAtOutput(end).time};
}

}  // namespace qm
