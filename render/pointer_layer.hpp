#pragma once
// The click rings of the last clicks and the cursor with its own motion blur, planned
// without the GPU. Both follow the zoomed frame and scale with it like the recorded screen.
#include <optional>
#include <vector>

#include "render/cursor_sprite_store.hpp"
#include "render/frame_plan.hpp"
#include "render/layer_draw.hpp"
#include "render/render_scene.hpp"

namespace qm {

// The clicks whose rings show: at most the last 8 of the last half second, oldest first.
inline constexpr double clickRingWindow = 0.5;
inline constexpr std::size_t maxClickRings = 8;

// Canvas pixels per recorded point at the frame's zoom.
double pointScale(const RenderScene& scene, const FramePlan& plan);

// The rings of the frame, oldest click first; none when the click effect is off.
std::vector<LayerDraw> clickRingDraws(const RenderScene& scene, const FramePlan& plan, double time);

// How much of the shutter's travel the cursor's blur spans: the look's cursor blur while the
// shutter is open, else 0.
double cursorBlurAmount(const RenderScene& scene, const FramePlan& plan);

// The cursor of the frame drawn with `sprite`; none when the cursor is invisible or its quad
// lies off the canvas.
std::optional<LayerDraw> cursorDraw(const RenderScene& scene, const FramePlan& plan, const CursorSprite& sprite,
                                    double blurAmount);

}  // namespace qm
