#pragma once
// What one output frame shows, computed without the GPU: the per-frame values every layer
// works from (canvas, shutter, motion samples, layout, zoomed frame, source time, active
// masks) and the first layers' draws (scissor, window shadow, recording) with their
// records. The compositor executes the plan; tests read it.
#include <optional>
#include <vector>

#include "core/model/geometry.hpp"
#include "core/motion/layout.hpp"
#include "core/motion/motion_track.hpp"
#include "render/render_quality.hpp"
#include "render/render_scene.hpp"
#include "render/shader_records.hpp"
#include "platform/gpu/gpu_render_pass.hpp"

namespace qm {

struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

struct FrameSettings {
    RenderQuality quality = RenderQuality::quality;
    bool isGIF = false;
    bool forceRestCamera = false;
};

struct FramePlan {
    // ---- Per-frame values, handed to every layer ----
    int W = 0;
    int H = 0;
    double S = 0;  // short side
    double shutter = 0;  // seconds the shutter stays open; 0 without motion blur
    MotionSample sample;
    MotionSample sampleA;  // at the opening of the shutter (after the guards)
    MotionSample sampleB;  // at its closing
    FrameLayout layout;
    Rect2 Z;      // where the recording is drawn
    Rect2 rectA;  // the zoomed frame at the opening and closing of the shutter
    Rect2 rectB;
    double sourceTime = 0;
    std::vector<std::size_t> activeMasks;  // indices into scene.masks, in scene order

    // ---- Draws of the base frame ----
    std::optional<PixelRect> scissor;  // in force from the shadow to the cursor
    std::optional<gpu::QuadRecord> shadowQuad;
    ShadowRecord shadow{};
    std::optional<gpu::QuadRecord> screenQuad;
    ScreenRecord screen{};
    // The screen_fs variant: the filter, or the motion-blur one while the frame moves within
    // the exposure (with one moment when it moves less than a pixel).
    int screenVariant = 0;
    double displayScale = 1;  // of the recording on the canvas
    // Whole canvas pixels the recording covers completely (inside its rounded outline and
    // inset, at full opacity, over the whole shutter, within the scissor): what is drawn
    // beneath there never shows, so the background and shadow skip it. None while the frame
    // fades or the recording is not drawn. The recording's pictures are opaque.
    std::optional<PixelRect> opaqueRecording;

    // Masks, lens, callouts, click rings and cursor are drawn only while the frame is mostly
    // visible.
    bool drawsFrameOverlays() const { return layout.frameAlpha > 0.5; }
};

// Everything the first layers of a frame (background, shadow, recording) are drawn from,
// but the pictures themselves: frames with equal ones draw those layers alike.
struct BaseLayers {
    int W = 0;
    int H = 0;
    std::optional<PixelRect> scissor;
    std::optional<gpu::QuadRecord> shadowQuad;
    ShadowRecord shadow{};
    std::optional<gpu::QuadRecord> screenQuad;
    ScreenRecord screen{};
    int screenVariant = 0;
    std::optional<PixelRect> opaqueRecording;

    explicit BaseLayers(const struct FramePlan& plan);
    friend bool operator==(const BaseLayers& a, const BaseLayers& b);
};

// The plan of the frame at output time `time` on a W × H canvas. `recordingSize` is the size
// of the recording texture (the placeholder's when there is no screen frame); without one
// the recording is not drawn.
FramePlan planFrame(const RenderScene& scene, double time, int W, int H, const FrameSettings& settings,
                    std::optional<Size2> recordingSize);

// The layout's scissor limited to the canvas, in whole pixels; none when nothing of the
// canvas would remain (a rectangle wholly outside is ignored, never applied as empty).
std::optional<PixelRect> clampedScissor(const std::optional<Rect2>& scissor, int W, int H);

// The most moments the shutter averages the recording at.
inline constexpr int maxShutterSamples = 32;

// How many moments the shutter averages for a frame moving from `a` to `b` while it is open:
// 1 when no corner travels a whole pixel, else about one per 4 pixels of the longest
// travel (at least 2, at most maxShutterSamples). Points of the frame that travel less take
// fewer (the shader counts them the same way for each point).
int shutterSampleCount(const Rect2& a, const Rect2& b);

// The parts of `area` outside `hole`: up to four rectangles (above, below, left, right of
// the hole) that together cover every pixel of `area` not in `hole` exactly once. Without
// a hole, `area` itself; nothing when empty.
std::vector<PixelRect> rectsAround(const PixelRect& area, const std::optional<PixelRect>& hole);

// The recording's resampling filter (0 to 3) and sharpen amount for a display scale.
std::pair<int, float> resamplingFor(double displayScale, RenderQuality quality);

}  // namespace qm
