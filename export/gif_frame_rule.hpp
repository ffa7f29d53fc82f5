#pragma once
// Whether a GIF frame must be drawn anew or may repeat the previous picture (whose display
// time then grows by one frame). A frame is drawn whenever anything it shows may differ
// from the frame before.
#include <cstddef>
#include <optional>
#include <vector>

#include "core/motion/layout.hpp"
#include "core/motion/motion_track.hpp"
#include "platform/media/pixel_buffer.hpp"
#include "render/render_scene.hpp"

namespace qm {

// What one output frame of a GIF is made from.
struct GifFrameFacts {
    std::shared_ptr<const PixelBuffer> screen;  // compared by identity
    bool hasCamera = false;
    MotionSample sample;
    FrameLayout layout;
    double cameraVisibility = 1;
    std::vector<std::size_t> activeMasks;  // indices into the scene's masks
};

bool sameLayout(const FrameLayout& a, const FrameLayout& b);

// True when the frame at output time t must be rendered. `hasPendingImage` is false for
// the first frame and after a frame that was not rendered.
bool gifFrameNeedsRender(const RenderScene& scene, double t, const GifFrameFacts& now,
                         const std::optional<GifFrameFacts>& previous, bool hasPendingImage);

}  // namespace qm
