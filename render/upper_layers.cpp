#include "render/upper_layers.hpp"

#include <algorithm>

#include "render/brand_layer.hpp"
#include "render/callout_layer.hpp"
#include "render/cpu_draws.hpp"
#include "render/pointer_layer.hpp"
#include "render/text_layer.hpp"

namespace qm {

UpperLayers::UpperLayers(const GpuContext& context, SpriteTarget target)
    : context_(context),
      target_(target),
      text_(context, TextSpriteCache::defaultCapacity, target),
      overlays_(context, OverlaySpriteCache::defaultCapacity, target) {}

CursorSpriteStore* UpperLayers::cursorStoreFor(const RenderScene& scene) {
    if (!scene.assets) return nullptr;
    if (!cursorStore_ || cursorStoreOwner_.lock() != scene.assets) {
        cursorStore_.emplace(context_, scene.assets->cursorCatalog(), scene.assets->package().cursorsURL(), target_);
        cursorStoreOwner_ = scene.assets;
    }
    return &*cursorStore_;
}

std::vector<LayerDraw> UpperLayers::overRecording(const RenderScene& scene, const FramePlan& plan, double time) {
    std::vector<LayerDraw> draws;
    if (!plan.drawsFrameOverlays()) return draws;
    if (!scene.callouts.empty()) {
        draws = calloutDraws(scene, plan, time, [this](const OverlaySpriteCache::Kind& kind) { return overlays_.sprite(kind); });
    }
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

std::vector<LayerDraw> UpperLayers::textAndBrand(const RenderScene& scene, const FramePlan& plan, double time,
                                                 BackgroundProvider& backgrounds) {
    std::vector<LayerDraw> draws;
    const TextSpriteSource text = [this](const std::string& line, TextSpriteCache::Style style, double px,
                                         double maxWidth) { return text_.sprite(line, style, px, maxWidth); };
    std::optional<double> captionTop;
    if (scene.project.captions.enabled) {
        if (auto caption = captionPlan(scene, plan, time, text)) {
            captionTop = caption->rect.y;
            draws.push_back(std::move(caption->draw));
        }
    }
    if (auto keystroke = keystrokeDraw(scene, plan, time, captionTop, text)) draws.push_back(std::move(*keystroke));
    const BrandSettings& brand = scene.project.brand;
    const bool anyBrand = brand.lowerThirdEnabled || brand.watermarkEnabled || brand.introEnabled || brand.outroEnabled;
    if (!anyBrand) return draws;
    // The title cards lay the look's background under their veil.
    std::shared_ptr<gpu::Texture> background;
    std::shared_ptr<const SpritePicture> backgroundPicture;
    if (std::max(brand.introAlphaAt(time), brand.outroAlphaAt(time, scene.mapper.outputDuration())) > 0.001) {
        const BackgroundSettings& settings = scene.project.look.background;
        if (target_ == SpriteTarget::gpu) {
            background = backgrounds.texture(settings, plan.W, plan.H);
        } else {
            backgroundPicture = spritePictureOf(backgrounds.image(settings, plan.W, plan.H), false);
        }
    }
    std::vector<LayerDraw> brandLayers =
        brandDraws(scene, plan, time, [this](const OverlaySpriteCache::Kind& kind) { return overlays_.sprite(kind); },
                   background, backgroundPicture);
    draws.insert(draws.end(), std::make_move_iterator(brandLayers.begin()), std::make_move_iterator(brandLayers.end()));
    return draws;
}

std::optional<CpuUpperLayers> cpuUpperLayers(UpperLayers& layers, const RenderScene& scene, const FramePlan& plan,
                                             double time, BackgroundProvider& backgrounds,
                                             const std::optional<CpuBubble>& bubble, bool cameraShown) {
    if (cameraShown && !bubble) return std::nullopt;
    CpuUpperLayers upper;
    upper.overRecording = layers.overRecording(scene, plan, time);
    upper.scissor = plan.scissor;
    upper.bubble = bubble;
    upper.above = layers.textAndBrand(scene, plan, time, backgrounds);
    const auto onCpu = [](const std::vector<LayerDraw>& draws) { return std::ranges::all_of(draws, cpuCanExecute); };
    if (!onCpu(upper.overRecording) || !onCpu(upper.above)) return std::nullopt;
    return upper;
}

}  // namespace qm
