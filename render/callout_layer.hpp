#pragma once
// Callouts over the recording, planned without the GPU: numbered step badges that pop in,
// labels that slide out from their point with a dot on it, boxes that settle onto their
// rectangle and arrows that glide toward their point, each with an optional label. All
// follow the zoomed frame and scale with the canvas's short side.
#include <vector>

#include "core/model/brand_settings.hpp"
#include "core/model/callout.hpp"
#include "render/frame_plan.hpp"
#include "render/layer_draw.hpp"
#include "render/render_scene.hpp"
#include "render/sprite_draw.hpp"

namespace qm {

// The callout's own colour, else the brand colour when the brand colours callouts, else the
// default green.
RGBA calloutColor(const CalloutSegment& callout, const BrandSettings& brand);

// Opacity of a callout span at an output time: 0 before its start (a millisecond early counts
// as the start) and from its end on, ramping over 0.18 s at both ends.
double calloutFade(const CalloutSpan& span, double time);

// The pop of a badge at an age in seconds: its drawn size over its sprite size.
double badgeScale(double age);

// The draws of every active callout of the scene, in scene order.
std::vector<LayerDraw> calloutDraws(const RenderScene& scene, const FramePlan& plan, double time,
                                    const OverlaySpriteSource& sprites);

}  // namespace qm
