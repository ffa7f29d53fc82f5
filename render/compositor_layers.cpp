// The compositor's layers over the recording that need its textures: the blur masks' copy,
// masks and the lens, and the camera bubble (the others are planned by UpperLayers). Each
// layer is planned by its own planner without the GPU; here the compositor hands it the
// frame's textures and executes its draws.
#include "core/model/log.hpp"
#include "render/camera_layer.hpp"
#include "render/compositor.hpp"
#include "render/gpu_context.hpp"
#include "render/mask_layer.hpp"
#include "render/texture_upload.hpp"

namespace qm {

std::shared_ptr<gpu::Texture> Compositor::solidBlack() {
    if (!black_) black_ = solidTexture({0, 0, 0, 255}, 1);
    return black_;
}

void Compositor::blurScreen(const RenderScene& scene, const FramePlan& plan, const gpu::Texture& recording) {
    blurReady_ = false;
    if (!(plan.layout.frameAlpha > 0.001)) return;
    const MaskSpan* first = firstBlurMask(scene, plan);
    if (first == nullptr) return;
    blurReady_ = maskBlur_.run(context_, recording, blurSigma(recording.height(), first->mask.blurRadius));
}

void Compositor::drawMasks(gpu::RenderPass& pass, const RenderScene& scene, const FramePlan& plan, double time,
                           const std::shared_ptr<gpu::Texture>& recording, bool coveringOnly) {
    if (plan.activeMasks.empty() && !(plan.sample.lensAmount > 0.01)) return;
    MaskTextures textures;
    textures.recording = recording;
    textures.blurred = blurReady_ ? maskBlur_.output() : nullptr;
    textures.blurReady = blurReady_ && textures.blurred != nullptr;
    textures.background = backgrounds_.texture(scene.project.look.background, plan.W, plan.H);
    if (!textures.background) textures.background = solidBlack();
    const std::vector<LayerDraw> draws = maskLayerDraws(scene, plan, time, textures, coveringOnly);
    executeDraws(pass, context_, draws);
}

void Compositor::drawCamera(gpu::RenderPass& pass, const RenderScene& scene, const FramePlan& plan,
                            const std::shared_ptr<gpu::Texture>& camera, const std::shared_ptr<gpu::Texture>& mask) {
    if (!plan.layout.camera || !camera) return;
    const Size2 cameraSize{double(camera->width()), double(camera->height())};
    const std::vector<LayerDraw> draws =
        cameraDraws(*plan.layout.camera, scene.project.look.camera, cameraSize, CameraTextures{camera, mask},
                    mask != nullptr, scene.faceCenter(plan.sourceTime), plan.W, plan.H);
    executeDraws(pass, context_, draws);
}

}  // namespace qm
