#pragma once
// Everything about a project that every output frame is drawn from and that does not
// depend on the frame time: the project value, the recording's assets, the time mapper,
// the motion track, the camera layout pieces, keystroke labels and caption lines in output
// time, the masks and callouts that survive the cuts, and the crop aspect. Built once per
// project change (scene_builder.hpp) and never changed afterwards, so frames on other
// threads read it without locks.
#include <memory>
#include <optional>
#include <vector>

#include "core/model/callout.hpp"
#include "core/model/face_sample.hpp"
#include "core/story/caption_lines.hpp"
#include "core/model/json_coding.hpp"
#include "core/editing/keystroke_filter.hpp"
#include "core/motion/layout.hpp"
#include "core/motion/motion_track.hpp"
#include "core/model/project.hpp"
#include "core/model/segments.hpp"
#include "core/motion/timeline_mapper.hpp"
#include "core/package/recording_assets.hpp"

namespace qm {

// A mask or callout with the output span it shows in.
struct MaskSpan {
    TimeRange span;
    MaskSegment mask;
};
struct CalloutSpan {
    TimeRange span;
    CalloutSegment callout;
};

struct RenderScene {
    Project project;
    std::shared_ptr<const RecordingAssets> assets;
    TimelineMapper mapper;
    std::shared_ptr<const MotionTrack> motion;  // possibly shared with the previous scene
    LayoutTimeline layoutTimeline;
    std::vector<DisplayedKeystroke> keystrokes;  // output time
    std::vector<CaptionLine> captions;           // output time
    std::vector<TimeRange> cameraHiddenRanges;   // output time, ordered by start
    std::vector<FaceSample> faceTrack;           // source seconds, ordered by time
    double cropAspect = 16.0 / 9.0;              // of the cropped recording, in pixels
    // Read by the compositor only: the enabled masks and callouts that show after the cuts,
    // in project order.
    std::vector<MaskSpan> masks;
    std::vector<CalloutSpan> callouts;

    // How visible the camera is at an output time: 1 normally; when hiding during silence,
    // fading out over 0.3 s from a hidden range's start and back in over 0.3 s after its end.
    double cameraVisibility(double t) const;

    // The face centre at a source time, eased between the two samples around it; none when
    // face tracking is off or there are no samples.
    std::optional<Point2> faceCenter(double t) const;
};

// The aspect in pixels of a crop of a recording of `pixelSize`; 16/9 when the crop's height
// in pixels is not positive.
double cropAspectOf(const Rect2& crop, const Size2& pixelSize);

}  // namespace qm
