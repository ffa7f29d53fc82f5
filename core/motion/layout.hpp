#pragma once
// Where the recording, its zoomed version and the camera go on the canvas for one output
// frame: the layout timeline turns layout segments into pieces along output time with
// cross-fades, and the solver turns the blend at a time into rectangles, radii and
// opacities. Canvas coordinates are pixels, origin at the top-left corner, y downward.
#include <optional>
#include <vector>

#include "core/model/camera_layout.hpp"
#include "core/motion/canvas.hpp"
#include "core/model/geometry.hpp"
#include "core/model/look_settings.hpp"
#include "core/model/project.hpp"

namespace qm {

struct LayoutTimeline {
    static constexpr double transition = 0.45;  // seconds of cross-fade before each piece

    struct Piece {
        TimeRange range;  // output seconds
        CameraLayout layout = CameraLayout::overlay;
        double splitFraction = 0.35;  // the camera's share of a split canvas
        friend bool operator==(const Piece&, const Piece&) = default;
    };

    // The blend in force at a time: `from` fading into `to` by `weight`.
    struct Blend {
        Piece from;
        Piece to;
        double weight = 1;
        friend bool operator==(const Blend&, const Blend&) = default;
    };

    std::vector<Piece> pieces;  // ordered by start; never empty once made from a project

    LayoutTimeline() = default;
    explicit LayoutTimeline(const Project& project);

    // The piece at t (the first one before every start), cross-fading into the next piece
    // over the `transition` before it begins. On a timeline without pieces: a default piece.
    Blend evaluateAt(double t) const;

    friend bool operator==(const LayoutTimeline&, const LayoutTimeline&) = default;
};

struct LayoutInput {
    Size2 canvas;               // pixels
    LookSettings look;
    double cropAspect = 1;      // of the cropped recording, in pixels
    bool hasCamera = false;
    double cameraAspect = 1;    // width / height of the camera picture
    LayoutTimeline timeline;
    double time = 0;            // output seconds
    double camScale = 1;        // the motion sample's camera scale
    Point2 camFocus = Point2::center;  // the motion sample's camera focus, crop-normalized
    double cameraVisibility = 1;       // extra camera opacity, used clamped to 0...1
};

struct CameraPlacement {
    Rect2 rect;         // pixels
    double radius = 0;  // corner radius, pixels
    double alpha = 1;
    bool isFullBleed = false;  // fills the canvas edge to edge
    friend bool operator==(const CameraPlacement&, const CameraPlacement&) = default;
};

struct FrameLayout {
    Size2 canvas;
    Rect2 frameRest;    // the recording without camera zoom
    Rect2 frameZoomed;  // after the camera zoom and pan
    double frameAlpha = 1;
    double frameRadius = 0;
    Rect2 anchor;                  // what the zoomed recording keeps covered
    std::optional<Rect2> scissor;  // clip for the recording (the screen part of a split)
    std::optional<CameraPlacement> camera;

    // A crop-normalized point in canvas pixels, through the zoomed frame.
    Point2 canvasPoint(const Point2& p) const {
        return {frameZoomed.x + frameZoomed.width * p.x, frameZoomed.y + frameZoomed.height * p.y};
    }

    friend bool operator==(const FrameLayout&, const FrameLayout&) = default;
};

namespace LayoutSolver {

// The layout of one output frame. Never fails.
FrameLayout solve(const LayoutInput& input);

}  // namespace LayoutSolver

}  // namespace qm
