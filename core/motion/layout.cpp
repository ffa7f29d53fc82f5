#include "core/motion/layout.hpp"

#include <algorithm>
#include <cmath>

#include "core/motion/timeline_mapper.hpp"

namespace qm {
namespace {

constexpr double defaultSplitFraction = 0.35;

// Everything one layout contributes to a frame, before blending.
struct Placement {
    Rect2 frame;
    Rect2 anchor;
    double frameAlpha = 1;
    std::optional<Rect2> scissor;
    Rect2 cameraRect;
    double cameraRadius = 0;
    double cameraAlpha = 1;
    double fullBleed = 0;
};

Placement place(const LayoutInput& in, CameraLayout layout, double split, double zoomProgress) {
    const double W = in.canvas.width, H = in.canvas.height;
    const double s = std::min(W, H);
    const CameraSettings& cam = in.look.camera;

    Placement p;
    double padding = in.look.padding;
    if (LayoutSolver::usesCoverMode(in.look, in.cropAspect)) {
        p.frame = LayoutSolver::restFrame(in.canvas, 0, in.cropAspect);
        p.anchor = {0, 0, W, H};
        padding = 0;
    } else {
        p.frame = LayoutSolver::restFrame(in.canvas, padding, in.cropAspect);
        p.anchor = p.frame;
    }

    double b = cam.size * s;
    if (cam.shrinkDuringZoom) b *= 1 + zoomProgress * (cam.zoomSizeFactor - 1);
    Size2 bubble{b, b};
    switch (cam.shape) {
        case CameraShape::square: break;
        case CameraShape::fourThree: bubble = {4.0 / 3.0 * b, b}; break;
        case CameraShape::source:
            bubble = in.cameraAspect > 1 ? Size2{b * in.cameraAspect, b} : Size2{b, b / in.cameraAspect};
            break;
    }
    const double g = 0.03 * s;
    Point2 origin;
    switch (cam.position) {
        case CameraCorner::topLeft: origin = {g, g}; break;
        case CameraCorner::topRight: origin = {W - g - bubble.width, g}; break;
        case CameraCorner::bottomLeft: origin = {g, H - g - bubble.height}; break;
        case CameraCorner::bottomRight: origin = {W - g - bubble.width, H - g - bubble.height}; break;
        case CameraCorner::custom:
            origin = {clamp(cam.customPosition.x * W - bubble.width / 2, 0.0, std::max(0.0, W - bubble.width)),
                      clamp(cam.customPosition.y * H - bubble.height / 2, 0.0, std::max(0.0, H - bubble.height))};
            break;
    }
    const Rect2 bubbleRect(origin, bubble);
    const double bubbleRadius = cam.roundness * std::min(bubble.width, bubble.height) * 0.5;

    switch (layout) {
        case CameraLayout::overlay:
        case CameraLayout::screenOnly:
            p.cameraRect = bubbleRect;
            p.cameraRadius = bubbleRadius;
            p.cameraAlpha = layout == CameraLayout::overlay ? 1 : 0;
            break;
        case CameraLayout::fullscreen:
            p.cameraRect = {0, 0, W, H};
            p.cameraRadius = 0;
            p.fullBleed = 1;
            p.frameAlpha = 0;
            break;
        case CameraLayout::split:
            p.cameraRadius = 0.02 * s;
            if (W >= H) {
                const double screenWidth = W - split * W;
                p.cameraRect = {screenWidth, g, split * W - g, H - 2 * g};
                p.frame = LayoutSolver::restFrame({screenWidth, H}, padding, in.cropAspect);
                p.scissor = Rect2{0, 0, screenWidth, H};
            } else {
                const double screenHeight = H - split * H;
                p.cameraRect = {g, screenHeight, W - 2 * g, split * H - g};
                p.frame = LayoutSolver::restFrame({W, screenHeight}, padding, in.cropAspect);
                p.scissor = Rect2{0, 0, W, screenHeight};
            }
            p.anchor = p.frame;
            break;
    }
    return p;
}

double mix(double a, double b, double w) { return a + (b - a) * w; }

}  // namespace

// ---- Timeline ----------------------------------------------------------------------------

LayoutTimeline::LayoutTimeline(const Project& project) {
    const TimelineMapper mapper(project.clips);
    const double D = mapper.outputDuration();
    const CameraLayout fallback = project.look.camera.defaultLayout;

    struct Entry {
        double start, end;
        const LayoutSegment* segment;
    };
    std::vector<Entry> entries;
    for (const auto& segment : project.layouts) {
        const auto ranges = mapper.outputRangesForSource(segment.range());
        if (ranges.empty()) continue;
        entries.push_back({ranges.front().start, ranges.back().end, &segment});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.start < b.start; });

    double c = 0;
    for (const auto& e : entries) {
        if (e.start > c) pieces.push_back({{c, e.start}, fallback, defaultSplitFraction});
        pieces.push_back({{e.start, e.end}, e.segment->layout, e.segment->splitCameraFraction});
        c = e.end;
    }
    if (c < D || pieces.empty()) pieces.push_back({{c, std::max(c, D)}, fallback, defaultSplitFraction});
}

LayoutTimeline::Blend LayoutTimeline::evaluateAt(double t) const {
    if (pieces.empty()) return {};
    // The last piece starting at or before t; the first when t precedes them all.
    const auto after = std::upper_bound(pieces.begin(), pieces.end(), t,
                                        [](double v, const Piece& p) { return v < p.range.start; });
    const std::size_t i = after == pieces.begin() ? 0 : static_cast<std::size_t>(after - pieces.begin() - 1);
    const Piece& current = pieces[i];
    if (i + 1 < pieces.size()) {
        const Piece& next = pieces[i + 1];
        const double fadeStart = next.range.start - transition;
        if (t > fadeStart) return {current, next, smootherstep((t - fadeStart) / transition)};
    }
    return {current, current, 1};
}

// ---- Solver ------------------------------------------------------------------------------

FrameLayout LayoutSolver::solve(const LayoutInput& in) {
    const bool cameraShown = in.hasCamera && !in.look.camera.hidden;
    LayoutTimeline::Blend blend;
    if (cameraShown) {
        blend = in.timeline.evaluateAt(in.time);
    } else {
        blend.from = blend.to = {{}, CameraLayout::screenOnly, defaultSplitFraction};
        blend.weight = 1;
    }
    const double w = blend.weight;

    const FrameFit fit = frameFit(in.look, in.cropAspect);
    const double q = std::max(1.0, in.camScale / fit.baseScale);
    const double zoomProgress = smoothstep(std::log(q) / std::log(1.5));

    const Placement A = place(in, blend.from.layout, blend.from.splitFraction, zoomProgress);
    const Placement B = place(in, blend.to.layout, blend.to.splitFraction, zoomProgress);

    FrameLayout out;
    out.canvas = in.canvas;
    out.frameRest = Rect2::lerp(A.frame, B.frame, w);
    out.anchor = Rect2::lerp(A.anchor, B.anchor, w);
    out.frameAlpha = mix(A.frameAlpha, B.frameAlpha, w);
    out.frameZoomed = zoomRect(out.frameRest, out.anchor, in.camScale, in.camFocus);
    out.frameRadius = std::sqrt(q) * std::min(in.canvas.width, in.canvas.height) * in.look.cornerRadius;

    const Rect2 whole{0, 0, in.canvas.width, in.canvas.height};
    if (A.scissor && B.scissor) {
        out.scissor = Rect2::lerp(*A.scissor, *B.scissor, w);
    } else if (B.scissor) {  // growing in from the full canvas
        out.scissor = Rect2{B.scissor->x * w, B.scissor->y * w, mix(whole.width, B.scissor->width, w),
                            mix(whole.height, B.scissor->height, w)};
    } else if (A.scissor) {
        out.scissor = Rect2{A.scissor->x * (1 - w), A.scissor->y * (1 - w), mix(A.scissor->width, whole.width, w),
                            mix(A.scissor->height, whole.height, w)};
    }

    if (cameraShown) {
        const double v = in.cameraVisibility;
        const double visibility = v > 0 ? std::min(v, 1.0) : 0;  // a NaN factor hides the camera
        const double alpha = mix(A.cameraAlpha, B.cameraAlpha, w) * visibility;
        if (alpha > 0.001)
            out.camera = CameraPlacement{Rect2::lerp(A.cameraRect, B.cameraRect, w),
                                         mix(A.cameraRadius, B.cameraRadius, w), alpha,
                                         mix(A.fullBleed, B.fullBleed, w) > 0.5};
    }
    return out;
}

}  // namespace qm
