#pragma once
// The caption line being spoken and the keystroke label of the shortcut being pressed,
// planned without the GPU. The caption sits low on the canvas (or where its position puts
// it), moving above the camera bubble when they would overlap; the keystroke label sits
// above the caption.
#include <optional>
#include <string>

#include "core/story/caption_lines.hpp"
#include "core/editing/keystroke_filter.hpp"
#include "render/frame_plan.hpp"
#include "render/layer_draw.hpp"
#include "render/render_scene.hpp"
#include "render/sprite_draw.hpp"

namespace qm {

struct CaptionPlan {
    LayerDraw draw;
    Rect2 rect;  // where the sprite is drawn
    double opacity = 0;
    int activeWord = 0;  // for the highlight style
};

// The line showing at an output time: the last one that has started, while it lasts.
const CaptionLine* captionLineAt(const std::vector<CaptionLine>& lines, double time);

// The smallest a caption line is made to fit the canvas, against its normal size; a line
// that would need less is cut instead.
inline constexpr double smallestCaptionScale = 0.6;

// The caption of the frame; none when captions are off or no line shows.
std::optional<CaptionPlan> captionPlan(const RenderScene& scene, const FramePlan& plan, double time,
                                       const TextSpriteSource& text);

// The text of a keystroke label: its label, and " ×" with the count when pressed twice or more.
std::string keystrokeText(const DisplayedKeystroke& keystroke);

// The keystroke label of the frame, above the caption when one was drawn (its top given).
std::optional<LayerDraw> keystrokeDraw(const RenderScene& scene, const FramePlan& plan, double time,
                                       std::optional<double> captionTop, const TextSpriteSource& text);

}  // namespace qm
