#pragma once
// Draws output frames of a project on the GPU from a render scene and the newest screen,
// camera and person-mask frames: background, window shadow and the cropped, rounded,
// zoomed recording with motion blur, in a fixed order (see render()). The live preview,
// snapshots, the video export and the GIF export each own one; all share the process-wide
// GPU context. With a software GPU the first layers of frames that only scale and move the
// recording are drawn on the CPU instead (render/cpu_compositor.hpp), and with them the
// camera bubble (render/cpu_camera.hpp) when no layer drawn before it comes near it. Used
// by one thread at a time; nothing here throws: a frame that cannot be drawn is reported by
// render().
#include <QImage>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>
#include <string>

#include "platform/gpu/gpu_texture.hpp"
#include "platform/media/pixel_buffer.hpp"
#include "render/background_provider.hpp"
#include "render/cpu_compositor.hpp"
#include "render/cursor_sprite_store.hpp"
#include "render/frame_plan.hpp"
#include "render/frame_textures.hpp"
#include "render/layer_draw.hpp"
#include "render/mask_blur.hpp"
#include "render/overlay_sprite_cache.hpp"
#include "render/render_quality.hpp"
#include "render/render_scene.hpp"
#include "render/text_sprite_cache.hpp"
#include "render/upper_layers.hpp"

namespace qm {

class GpuContext;

using PixelBufferRef = std::shared_ptr<const PixelBuffer>;

class Compositor {
public:
    // `projectDirectory` is the package folder, for image backgrounds.
    Compositor(const GpuContext& context, RenderQuality quality, std::optional<std::filesystem::path> projectDirectory);

    RenderQuality quality() const { return settings_.quality; }
    void setQuality(RenderQuality quality) { settings_.quality = quality; }
    // Set by the GIF export: no motion blur.
    bool isGIF() const { return settings_.isGIF; }
    void setGIF(bool isGIF) { settings_.isGIF = isGIF; }
    // Draws every frame with the camera at rest (the fit's rest scale, centred).
    bool forceRestCamera() const { return settings_.forceRestCamera; }
    void setForceRestCamera(bool rest) { settings_.forceRestCamera = rest; }

    // Where the background, shadow and recording are drawn; at first from $QM_COMPOSITOR.
    CompositingPath compositingPath() const { return path_; }
    void setCompositingPath(CompositingPath path) { path_ = path; }
    // How many frames had their first layers drawn on the CPU (for checks and figures).
    std::int64_t cpuFrameCount() const { return cpuFrames_; }
    // How many of those had the camera bubble drawn on the CPU with them.
    std::int64_t cpuBubbleCount() const { return cpuBubbles_; }

    // Draws the frame at output time `time` into `target` (bgra8), replacing its contents.
    // Without a screen frame the recording is a dark grey placeholder; the camera and mask
    // frames are for the camera layer. False, with the reason in lastError() (and the log),
    // when the frame could not be drawn: a picture the GPU would not take, a target it
    // cannot draw into.
    // `prepared` offers first layers drawn ahead (see CpuBaseFrames): used when they are the
    // ones this frame would have drawn on the CPU, else ignored.
    bool render(gpu::Texture& target, const RenderScene& scene, double time, const PixelBufferRef& screen = {},
                const PixelBufferRef& camera = {}, const PixelBufferRef& cameraMask = {},
                const PreparedBase* prepared = nullptr);

    // Renders one frame of the given size and waits for it; none when the target cannot be
    // made, drawn or read back.
    std::optional<QImage> renderImage(const RenderScene& scene, double time, int width, int height,
                                      const PixelBufferRef& screen = {}, const PixelBufferRef& camera = {},
                                      const PixelBufferRef& cameraMask = {});

    // Why the last frame could not be drawn: one sentence; empty after a frame that was.
    const std::string& lastError() const { return lastError_; }

    const GpuContext& context() const { return context_; }
    FrameTextures& textures() { return textures_; }
    BackgroundProvider& backgrounds() { return backgrounds_; }
    TextSpriteCache& text() { return upper_.text(); }
    OverlaySpriteCache& overlays() { return upper_.overlays(); }

    // The placeholder frame drawn in place of a missing screen frame.
    static constexpr std::uint8_t placeholderRed = 22, placeholderGreen = 22, placeholderBlue = 24;

private:
    std::shared_ptr<gpu::Texture> placeholder();
    // The layers over the recording that need not read it: `overRecording` (callouts, click
    // rings and cursor) within the scissor, then the camera bubble (none without `camera`),
    // captions, keystrokes and brand overlays.
    void drawUpperLayers(gpu::RenderPass& pass, const RenderScene& scene, const FramePlan& plan, double time,
                         std::span<const LayerDraw> overRecording, const std::shared_ptr<gpu::Texture>& camera,
                         const std::shared_ptr<gpu::Texture>& mask);
    void drawBackground(gpu::RenderPass& pass, const FramePlan& plan, const LookSettings& look);
    void drawRecording(gpu::RenderPass& pass, const FramePlan& plan, const gpu::Texture& recording);

    // The layers over the recording (compositor_layers.cpp), in the order render() calls them.
    void blurScreen(const RenderScene& scene, const FramePlan& plan, const gpu::Texture& recording);
    void drawMasks(gpu::RenderPass& pass, const RenderScene& scene, const FramePlan& plan, double time,
                   const std::shared_ptr<gpu::Texture>& recording, bool coveringOnly);
    void drawCamera(gpu::RenderPass& pass, const RenderScene& scene, const FramePlan& plan,
                    const std::shared_ptr<gpu::Texture>& camera, const std::shared_ptr<gpu::Texture>& mask);
    std::shared_ptr<gpu::Texture> solidBlack();

    const GpuContext& context_;
    FrameSettings settings_;
    FrameTextures textures_;
    BackgroundProvider backgrounds_;
    UpperLayers upper_;  // callouts, rings, cursor, captions, keystrokes, brand: planned with textures
    std::shared_ptr<gpu::Texture> fallbackBlack_;
    MaskBlur maskBlur_;    // the blurred copy of the recording that blur masks show
    bool blurReady_ = false;  // the copy was made for this frame
    std::shared_ptr<gpu::Texture> black_;  // stands in for a missing background under masks
    CompositingPath path_ = compositingPathFromEnvironment();
    bool cpuPreferred_ = false;  // by the automatic path
    // The CPU's layers of the frames it draws; a frame showing the same screen picture (held,
    // so it cannot be refilled with another) with the same plan draws them again as they are.
    CpuBaseFrames cpuBase_;
    std::int64_t cpuFrames_ = 0;
    std::int64_t cpuBubbles_ = 0;
    std::string lastError_;
};

}  // namespace qm
