#pragma once
// The part of the edited video a retake replaces, in output seconds, with the rules of the
// retake sheet's sliders and buttons. Plain logic, no widgets.
#include <optional>
#include <vector>

#include "core/model/geometry.hpp"
#include "core/model/project.hpp"

namespace qm {

struct RetakeRange {
    // The shortest part the sliders and buttons leave.
    static constexpr double minimumLength = 0.5;

    double start = 0;
    double end = 0;

    // The selected clip's output span when `selectedClip` names a clip of the project;
    // otherwise the six seconds from two seconds before the playhead (not before 0, not past
    // the end of the video).
    static RetakeRange suggested(const Project& project, const std::optional<Uuid>& selectedClip, double playhead);

    // "From" moved: never closer than minimumLength to the end.
    void moveStart(double value);
    // "To" moved: at most minimumLength past the start leaves the end there.
    void moveEnd(double value);
    // "Use playhead as start".
    void usePlayheadAsStart(double playhead) { start = std::min(playhead, end - minimumLength); }

    bool isLongEnough() const { return end - start >= minimumLength; }

    // The part in source seconds of the recording (clip speeds and trims applied).
    TimeRange sourceRange(const std::vector<Clip>& clips) const;

    // The sliders' upper end for a video of `duration` output seconds.
    static double sliderMaximum(double duration) { return std::max(minimumLength, duration); }
};

}  // namespace qm
