// The compositor's layers over the recording: the blur masks' copy, masks and the lens,
// callouts, click rings and the cursor, the camera bubble, captions, keystroke labels and
// the brand overlays. Each layer is planned by its own planner without the GPU; here the
// compositor hands it the frame's textures and sprites and executes its draws.
#include "core/model/log.hpp"
#include "render/brand_layer.hpp"
#include "render/callout_layer.hpp"
#include "render/camera_layer.hpp"
#include "render/compositor.hpp"
#include "render/gpu_context.hpp"
#include "render/mask_layer.hpp"
#include "render/pointer_layer.hpp"
#include "render/text_layer.hpp"
#include "render/texture_upload.hpp"

namespace qm {

namespace {

OverlaySpriteSource overlaySource(OverlaySpriteCache& cache) {
    return [&cache](const OverlaySpriteCache::Kind& kind) { return cache.sprite(kind); };
}

TextSpriteSource textSource(TextSpriteCache& cache) {
    return [&cache](const std::string& text, TextSpriteCache::Style style, double px, double maxWidth) {
        return cache.sprite(text, style, px, maxWidth);
    };
}

}  // namespace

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

CursorSpriteStore* Compositor::cursorStoreFor(const RenderScene& scene) {
    if (!scene.assets) return nullptr;
    if (!cursorStore_ || cursorStoreOwner_.lock() != scene.assets) {
        cursorStore_.emplace(context_, scene.assets->cursorCatalog(), scene.assets->package().cursorsURL());
        cursorStoreOwner_ = scene.assets;
    }
    return &*cursorStore_;
}

std::vector<LayerDraw> Compositor::overRecordingDraws(const RenderScene& scene, const FramePlan& plan, double time) {
    std::vector<LayerDraw> draws;
    if (!plan.drawsFrameOverlays()) return draws;
    if (!scene.callouts.empty()) draws = calloutDraws(scene, plan, time, overlaySource(overlays_));
    // The click rings, then the cursor.
    const CursorSettings& cursor = scene.project.look.cursor;
    if (!scene.assets || scene.assets->cursorLog().isEmpty() || cursor.hidden) return draws;
    if (cursor.clickEffect != ClickEffect::none) {
        std::vector<LayerDraw> rings = clickRingDraws(scene, plan, time);
        draws.insert(draws.end(), std::make_move_iterator(rings.begin()), std::make_move_iterator(rings.end()));
    }
    if (!(plan.sample.curAlpha > 0.001)) return draws;
    CursorSpriteStore* store = cursorStoreFor(scene);
    if (store == nullptr) return draws;
    const std::optional<CursorSprite> sprite = store->sprite(plan.sample.cursorID, cursor.alwaysDefaultSystemCursor);
    if (!sprite) return draws;
    if (auto draw = cursorDraw(scene, plan, *sprite, cursorBlurAmount(scene, plan))) draws.push_back(std::move(*draw));
    return draws;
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

void Compositor::drawTextAndBrand(gpu::RenderPass& pass, const RenderScene& scene, const FramePlan& plan, double time) {
    const TextSpriteSource text = textSource(text_);
    std::optional<double> captionTop;
    if (scene.project.captions.enabled) {
        if (auto caption = captionPlan(scene, plan, time, text)) {
            captionTop = caption->rect.y;
            executeDraws(pass, context_, std::span<const LayerDraw>(&caption->draw, 1));
        }
    }
    if (auto keystroke = keystrokeDraw(scene, plan, time, captionTop, text)) {
        executeDraws(pass, context_, std::span<const LayerDraw>(&*keystroke, 1));
    }
    const BrandSettings& brand = scene.project.brand;
    const bool anyBrand = brand.lowerThirdEnabled || brand.watermarkEnabled || brand.introEnabled || brand.outroEnabled;
    if (!anyBrand) return;
    // The title cards lay the look's background under their veil.
    std::shared_ptr<gpu::Texture> background;
    if (std::max(brand.introAlphaAt(time), brand.outroAlphaAt(time, scene.mapper.outputDuration())) > 0.001) {
        background = backgrounds_.texture(scene.project.look.background, plan.W, plan.H);
    }
    executeDraws(pass, context_, brandDraws(scene, plan, time, overlaySource(overlays_), background));
}

}  // namespace qm
