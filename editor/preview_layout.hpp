#pragma once
// The geometry and small rules of the editor's preview and its controls, computed without a
// display: how the canvas fits into the preview view and how big its drawable is, the size
// of a still, the canvas aspect of a project, the edit points the transport jumps between,
// the timeline's height and the toolbar's compact threshold.
#include <optional>
#include <string>
#include <vector>

#include "core/model/project.hpp"
#include "core/package/recording_manifest.hpp"

namespace qm {

struct PreviewRect {
    double x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const PreviewRect&, const PreviewRect&) = default;
};

struct PreviewFit {
    PreviewRect canvas;  // points, whole numbers, inside the view
    int drawableWidth = 0;
    int drawableHeight = 0;
    friend bool operator==(const PreviewFit&, const PreviewFit&) = default;
};

namespace PreviewLayout {

constexpr double inset = 4;             // points around the canvas
constexpr double maxDrawableSide = 2560;  // pixels
constexpr double compactToolbarWidth = 1360;  // toolbars narrower than this drop their titles

// Fits a canvas of `aspect` into a view of `width` × `height` points on a display of
// `scale` pixels a point; absent when the view, less its inset, is 10 points or less on a side.
std::optional<PreviewFit> fit(double width, double height, double aspect, double scale);

// The width / height of the output canvas of a project recorded at `sourcePixels`.
double canvasAspect(const Project& project, const Size2& sourcePixels);

// The pixel size of a still: the canvas at the recording's cropped short side (360 … 1080),
// narrowed to `width` (even height) when a smaller width is asked for.
struct StillSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const StillSize&, const StillSize&) = default;
};
double stillShortSide(const Size2& sourcePixels, const Rect2& crop);
StillSize stillSize(const Project& project, double cropAspect, const Size2& sourcePixels, std::optional<int> width);

// The output times the previous/next edit buttons stop at, ascending and distinct: every
// clip boundary (0 and the duration included) and the ends of every zoom's output span.
std::vector<double> editPoints(const Project& project);
// Where "next edit" (forward) or "previous edit" goes from the playhead `t`.
double jumpTarget(const std::vector<double>& points, double t, double duration, bool forward);

// The timeline's height with `extraTracks` optional rows shown.
double timelineHeight(int extraTracks);
bool isCompactToolbar(double width);

// "1×", "2×", "0.5×", "1.5×".
std::string rateLabel(double rate);

}  // namespace PreviewLayout
}  // namespace qm
