#pragma once
// The camera bubble drawn on the CPU the way its shaders draw it: the soft shadow, then the
// camera picture cropped to the rounded shape, mirrored, sharpened and graded. With a
// software GPU the bubble's fragment shading is a large share of a frame's GPU time, paid on
// the compositing thread; drawn on the CPU it joins the frame's first layers, drawn in bands
// ahead of the frame. The person cut out along a mask stays on the GPU.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/media/pixel_buffer.hpp"
#include "render/cpu_kernels.hpp"
#include "render/frame_plan.hpp"
#include "render/layer_draw.hpp"
#include "render/overlay_records.hpp"
#include "render/shader_records.hpp"

namespace qm {

struct RenderScene;

// The pixels a quad covers: those whose centres lie inside it.
PixelRect pixelsOf(const gpu::QuadRecord& quad);

// The shader's shadow record as the CPU's shadow kernel takes it.
kernels::SoftShadow softShadowFrom(const ShadowRecord& shadow);

// The camera bubble of one frame, as the GPU would draw it.
struct CpuBubble {
    std::shared_ptr<const PixelBuffer> camera;  // B, G, R, A; held, so it cannot be refilled
    std::optional<ShadowRecord> shadow;
    gpu::QuadRecord shadowQuad{};
    CameraRecord record{};
    gpu::QuadRecord quad{};

    // The same picture drawn the same way.
    friend bool operator==(const CpuBubble& a, const CpuBubble& b);
    // Whether a draw's quad comes within a pixel of the bubble or its shadow.
    bool overlaps(const LayerDraw& draw) const;
};

// The bubble the camera layer plans (`draws`, as cameraDraws answers them) when the CPU can
// draw it: a whole camera picture and no person cut out along a mask. None otherwise.
std::optional<CpuBubble> cpuBubbleOf(std::span<const LayerDraw> draws, std::shared_ptr<const PixelBuffer> camera);

// The bubble of the frame `plan` of `scene` with the camera picture `camera` (none without
// one), for a compositor that has a person mask when `hasMask`.
std::optional<CpuBubble> cpuBubbleFor(const RenderScene& scene, const FramePlan& plan,
                                      const std::shared_ptr<const PixelBuffer>& camera, bool hasMask);

// The bubble's own colours, kept from one frame to the next: the camera's picture changes at
// its own rate (most often half the export's), its shape and grade only while it moves, so a
// frame often shows the very bubble of the frame before. Sampling, sharpening and grading are
// then skipped, and the kept colours drawn over what lies beneath give the bytes drawing the
// bubble afresh would. So is its shadow's strength at each pixel. Used by one thread at a time.
class BubbleColours {
public:
    // How many of the bubble's rows had their colours worked out, over all the bubbles drawn
    // (for checks).
    int rowsWorkedOut() const { return worked_; }

private:
    friend class BubbleRows;
    std::optional<CpuBubble> bubble_;
    PixelRect area_{};
    // For each pixel of the bubble's area: R, G, B times the coverage and 255, and the
    // coverage; zeros where the bubble leaves the canvas as it is.
    std::vector<float> values_;
    std::vector<std::uint8_t> done_;  // for each row of the area, whether it is worked out
    PixelRect shadowArea_{};
    std::vector<float> shadow_;  // the shadow's strength at each pixel of its area
    std::vector<std::uint8_t> shadowDone_;
    int worked_ = 0;
};

// The bubble's rows on a W × H canvas. Any number of threads may each draw a stretch of rows.
class BubbleRows {
public:
    BubbleRows(const CpuBubble& bubble, int W, int H);

    // The canvas rows drawn: the shadow's and the bubble's.
    int top() const { return top_; }
    int bottom() const { return bottom_; }

    // Draws the shadow, then the bubble, over rows [y0, y1) of `canvas` (R, G, B, A,
    // premultiplied, W × H). With `kept`, the bubble's colours are taken from it when it holds
    // those of this bubble, and kept in it otherwise (then no other thread may draw with it).
    void draw(int y0, int y1, PixelBuffer& canvas, BubbleColours* kept = nullptr) const;

private:
    struct Tap {
        int i0 = 0, i1 = 0;
        float f = 0;
    };
    // One output column's or row's taps: the centre, then before and after it by a texel.
    struct Taps {
        Tap tap[3];
    };
    class SourceRows;
    // The bubble's colours on row `y` of its area, as BubbleColours keeps them.
    void colourRow(int y, SourceRows& source, float* values) const;
    // Those colours over the canvas row `rgba`.
    void blendRow(const float* values, std::uint8_t* rgba) const;

    const CpuBubble& bubble_;
    PixelRect shadowArea_{}, area_{};
    kernels::SoftShadow soft_;
    std::vector<Taps> columns_, rows_;
    int top_ = 0, bottom_ = 0;
};

}  // namespace qm
