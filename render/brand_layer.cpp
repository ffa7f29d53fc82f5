#include "render/brand_layer.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "render/overlay_records.hpp"

namespace qm {

namespace {

void put(float (&out)[2], double a, double b) {
    out[0] = static_cast<float>(a);
    out[1] = static_cast<float>(b);
}

bool besideBubble(const std::optional<CameraPlacement>& camera) { return camera && !camera->isFullBleed; }

void addLowerThird(std::vector<LayerDraw>& draws, const BrandSettings& brand, const FramePlan& plan, double time,
                   const OverlaySpriteSource& sprites) {
    const double p = brand.lowerThirdProgressAt(time);
    if (!(p > 0.001)) return;
    const double S = plan.S, W = plan.W, H = plan.H, g = 0.035 * S;
    const auto sprite = sprites(OverlaySpriteCache::LowerThird{brand.lowerThirdName, brand.lowerThirdTitle, brand.color,
                                                               spritePx(0.034 * S), brand.font});
    if (!sprite) return;
    const double w = sprite->width, h = sprite->height;
    double y = H - g - h;
    const auto& camera = plan.layout.camera;
    if (besideBubble(camera) && camera->rect.x < W / 2 && camera->rect.maxY() > y) y = camera->rect.y - h;
    const double x = 0.6 * g - (1 - p) * 0.05 * S;
    draws.push_back(spriteDraw(sprite->texture, Rect2{x, y, w, h}, p, plan.W, plan.H, sprite->picture));
}

void addWatermark(std::vector<LayerDraw>& draws, const BrandSettings& brand, const FramePlan& plan, double cardAlpha,
                  const OverlaySpriteSource& sprites) {
    if (!brand.watermarkEnabled || !brand.watermarkPath || brand.watermarkPath->empty()) return;
    const double opacity = (1 - cardAlpha) * brand.watermarkOpacity;
    if (!(opacity > 0.001)) return;
    const double N = plan.S * brand.watermarkSize;
    const double modified = fileModifiedSeconds(*brand.watermarkPath);
    const auto sprite = sprites(OverlaySpriteCache::Image{*brand.watermarkPath, modified, static_cast<int>(truncatedInt(2 * N))});
    if (!sprite || !(sprite->width > 0 && sprite->height > 0)) return;
    const double scale = N / std::max(sprite->width, sprite->height);
    const Size2 size{sprite->width * scale, sprite->height * scale};
    const Rect2 rect = watermarkRect(brand, size, plan.layout.camera, plan.W, plan.H);
    draws.push_back(spriteDraw(sprite->texture, rect, opacity, plan.W, plan.H, sprite->picture));
}

void addTitleCard(std::vector<LayerDraw>& draws, const BrandSettings& brand, const FramePlan& plan, double introAlpha,
                  double outroAlpha, const OverlaySpriteSource& sprites, const std::shared_ptr<gpu::Texture>& background,
                  const std::shared_ptr<const SpritePicture>& backgroundPicture) {
    const double a = std::max(introAlpha, outroAlpha);
    if (!(a > 0.001)) return;
    const double S = plan.S, W = plan.W, H = plan.H;
    const bool intro = introAlpha >= outroAlpha;
    const std::string& title = intro ? brand.introTitle : brand.outroTitle;
    const std::string& subtitle = intro ? brand.introSubtitle : brand.outroSubtitle;
    const Rect2 canvas{0, 0, W, H};

    if (background || backgroundPicture) {
        draws.push_back(spriteDraw(background, canvas, a, plan.W, plan.H, backgroundPicture));
    }

    // The veil: darkens the whole canvas (its rectangle lies outside).
    MaskRecord veil{};
    put(veil.origin, -10, -10);
    put(veil.size, 1, 1);
    veil.color[0] = 0.02f;
    veil.color[1] = 0.03f;
    veil.color[2] = 0.03f;
    veil.color[3] = 1;
    put(veil.zOrigin, 0, 0);
    put(veil.zSize, 1, 1);
    put(veil.cropOrigin, 0, 0);
    put(veil.cropSize, 1, 1);
    veil.cornerRadius = 0;
    veil.softness = 0.5f;
    veil.opacity = static_cast<float>(0.35 * a);
    veil.frameAlpha = 0;
    LayerDraw dim;
    dim.pipeline = "dim_fs";
    dim.quad = quadOf(canvas, plan.W, plan.H);
    dim.setRecord(veil);
    draws.push_back(std::move(dim));

    const auto sprite = sprites(OverlaySpriteCache::Title{title.empty() ? std::string(" ") : title, subtitle,
                                                          spritePx(0.085 * S), brand.font,
                                                          static_cast<int>(truncatedInt(0.84 * W))});
    // Without a title sprite the bar still sits where a one-line title would put it.
    const double w = sprite ? sprite->width : 0, h = sprite ? sprite->height : 0;
    const double titleY = (H - h) / 2 + (1 - a) * 0.015 * S;
    const double titleX = (W - w) / 2;

    const double t = std::max(0.007 * S, 3.0);
    const double barWidth = 0.06 * S;
    const Rect2 bar{(W - barWidth) / 2, titleY - 2.5 * t, barWidth, t};
    if (auto quad = clampedToCanvas(Rect2{bar.x - 2 * t, titleY - 4.5 * t, barWidth + 4 * t, 5 * t}, plan.W, plan.H)) {
        StrokeRecord r{};
        put(r.origin, bar.x, bar.y);
        put(r.size, bar.width, bar.height);
        r.color[0] = static_cast<float>(brand.color.r);
        r.color[1] = static_cast<float>(brand.color.g);
        r.color[2] = static_cast<float>(brand.color.b);
        r.color[3] = 1;
        put(r.zOrigin, 0, 0);
        put(r.zSize, 1, 1);
        put(r.cropOrigin, 0, 0);
        put(r.cropSize, 1, 1);
        r.cornerRadius = static_cast<float>(t / 2);
        r.lineWidth = static_cast<float>(t);
        r.opacity = static_cast<float>(a);
        LayerDraw accent;
        accent.pipeline = "stroke_fs";
        accent.quad = quadOf(*quad, plan.W, plan.H);
        accent.setRecord(r);
        draws.push_back(std::move(accent));
    }
    if (sprite) draws.push_back(spriteDraw(sprite->texture, Rect2{titleX, titleY, w, h}, a, plan.W, plan.H, sprite->picture));
}

}  // namespace

double fileModifiedSeconds(const std::filesystem::path& path) {
    std::error_code error;
    const auto written = std::filesystem::last_write_time(path, error);
    if (error) return 0;
    const auto system = std::chrono::file_clock::to_sys(written);
    return std::chrono::duration<double>(system.time_since_epoch()).count();
}

Rect2 watermarkRect(const BrandSettings& brand, const Size2& size, const std::optional<CameraPlacement>& camera, int W,
                    int H) {
    const double g = 0.035 * std::min(W, H);
    Point2 origin;
    switch (brand.watermarkCorner) {
        case CameraCorner::topLeft: origin = {g, g}; break;
        case CameraCorner::topRight: origin = {W - g - size.width, g}; break;
        case CameraCorner::bottomLeft: origin = {g, H - g - size.height}; break;
        case CameraCorner::bottomRight:
        case CameraCorner::custom: origin = {W - g - size.width, H - g - size.height}; break;
    }
    Rect2 rect{origin.x, origin.y, size.width, size.height};
    if (besideBubble(camera) && overlapsStrictly(rect, camera->rect)) {
        rect.y = rect.midY() < H / 2.0 ? camera->rect.maxY() + 0.4 * g : camera->rect.y - size.height - 0.4 * g;
    }
    return rect;
}

std::vector<LayerDraw> brandDraws(const RenderScene& scene, const FramePlan& plan, double time,
                                  const OverlaySpriteSource& sprites, const std::shared_ptr<gpu::Texture>& background,
                                  const std::shared_ptr<const SpritePicture>& backgroundPicture) {
    std::vector<LayerDraw> draws;
    if (!sprites) return draws;
    const BrandSettings& brand = scene.project.brand;
    addLowerThird(draws, brand, plan, time, sprites);
    const double introAlpha = brand.introAlphaAt(time);
    const double outroAlpha = brand.outroAlphaAt(time, scene.mapper.outputDuration());
    addWatermark(draws, brand, plan, std::max(introAlpha, outroAlpha), sprites);
    addTitleCard(draws, brand, plan, introAlpha, outroAlpha, sprites, background, backgroundPicture);
    return draws;
}

}  // namespace qm
