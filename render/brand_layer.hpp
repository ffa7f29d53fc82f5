#pragma once
// The brand kit's overlays, planned without the GPU: the lower third sliding in at the lower
// left, the watermark in its corner (out of the camera bubble's way), and the intro and outro
// title cards over a veiled background, which the watermark gives way to.
#include <filesystem>
#include <memory>
#include <vector>

#include "core/model/brand_settings.hpp"
#include "render/frame_plan.hpp"
#include "render/layer_draw.hpp"
#include "render/render_scene.hpp"
#include "render/sprite_draw.hpp"

namespace qm {

// A file's modification time in seconds since 1970; 0 when it cannot be read.
double fileModifiedSeconds(const std::filesystem::path& path);

// Where the watermark of `size` pixels goes on a W × H canvas, moved above or below the
// camera bubble when it would overlap it.
Rect2 watermarkRect(const BrandSettings& brand, const Size2& size, const std::optional<CameraPlacement>& camera, int W,
                    int H);

// The brand draws of the frame in order: lower third, watermark, title card. `background` is
// the look's background at the canvas size (null when there is none), as a texture or, for
// the CPU, as its picture.
std::vector<LayerDraw> brandDraws(const RenderScene& scene, const FramePlan& plan, double time,
                                  const OverlaySpriteSource& sprites, const std::shared_ptr<gpu::Texture>& background,
                                  const std::shared_ptr<const SpritePicture>& backgroundPicture = nullptr);

}  // namespace qm
