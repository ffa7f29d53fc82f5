#pragma once
// The layers drawn over the recording that do not read it, planned with their sprites: the
// callouts, click rings and cursor (within the frame's scissor), then — after the camera
// bubble — captions, keystroke labels and the brand overlays. The compositor plans them with
// textures for the GPU; the export's CPU stage plans them with pictures and, when the CPU
// can draw every one of them, finishes the frame without the GPU.
#include <memory>
#include <optional>
#include <vector>

#include "render/background_provider.hpp"
#include "render/cpu_camera.hpp"
#include "render/cursor_sprite_store.hpp"
#include "render/frame_plan.hpp"
#include "render/layer_draw.hpp"
#include "render/overlay_sprite_cache.hpp"
#include "render/render_scene.hpp"
#include "render/text_sprite_cache.hpp"

namespace qm {

class GpuContext;

class UpperLayers {
public:
    // The sprites are textures or pictures (`target`).
    UpperLayers(const GpuContext& context, SpriteTarget target);

    // The callouts, click rings and cursor of a frame whose overlays show, in drawing order.
    std::vector<LayerDraw> overRecording(const RenderScene& scene, const FramePlan& plan, double time);

    // The captions, keystroke label and brand overlays, in drawing order; the title cards lay
    // the look's background from `backgrounds` under their veil.
    std::vector<LayerDraw> textAndBrand(const RenderScene& scene, const FramePlan& plan, double time,
                                        BackgroundProvider& backgrounds);

    TextSpriteCache& text() { return text_; }
    OverlaySpriteCache& overlays() { return overlays_; }

private:
    CursorSpriteStore* cursorStoreFor(const RenderScene& scene);

    const GpuContext& context_;
    SpriteTarget target_;
    TextSpriteCache text_;
    OverlaySpriteCache overlays_;
    std::optional<CursorSpriteStore> cursorStore_;  // made for the scene's assets on first use
    std::weak_ptr<const RecordingAssets> cursorStoreOwner_;
};

// The layers over a frame's first ones, every one of which the CPU draws.
struct CpuUpperLayers {
    std::vector<LayerDraw> overRecording;  // within `scissor`
    std::optional<PixelRect> scissor;
    std::optional<CpuBubble> bubble;  // the camera bubble, over them
    std::vector<LayerDraw> above;     // over everything
};

// The upper layers of a frame planned by `layers` (made for the CPU), with `bubble` the
// camera bubble the CPU draws for it; none when any of them needs the GPU, among them a
// bubble the frame shows (`cameraShown`) that the CPU cannot draw.
std::optional<CpuUpperLayers> cpuUpperLayers(UpperLayers& layers, const RenderScene& scene, const FramePlan& plan,
                                             double time, BackgroundProvider& backgrounds,
                                             const std::optional<CpuBubble>& bubble, bool cameraShown);

}  // namespace qm
