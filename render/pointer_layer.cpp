#include "render/pointer_layer.hpp"

#include <algorithm>
#include <cmath>

#include "render/overlay_records.hpp"

namespace qm {

namespace {

void put(float (&out)[2], double a, double b) {
    out[0] = static_cast<float>(a);
    out[1] = static_cast<float>(b);
}

Size2 sourcePointSize(const RenderScene& scene) {
    return scene.assets ? scene.assets->manifest().source.pointSize : Size2{};
}

}  // namespace

double pointScale(const RenderScene& scene, const FramePlan& plan) {
    const double points = scene.project.look.crop.width * sourcePointSize(scene).width;
    return plan.Z.width / std::max(points, 1.0);
}

std::vector<LayerDraw> clickRingDraws(const RenderScene& scene, const FramePlan& plan, double time) {
    std::vector<LayerDraw> draws;
    const CursorSettings& cursor = scene.project.look.cursor;
    if (cursor.clickEffect == ClickEffect::none || !scene.motion) return draws;
    std::span<const OutputClick> clicks = scene.motion->recentClicksAt(time, clickRingWindow);
    if (clicks.size() > maxClickRings) clicks = clicks.last(maxClickRings);
    const double k = cursor.clickEffectSize * pointScale(scene, plan) * std::max(cursor.size, 1.0) * 0.75;
    const Rect2& Z = plan.Z;
    for (const OutputClick& click : clicks) {
        const double p = (time - click.t) * 2;
        if (!(p >= 0 && p <= 1)) continue;
        double radius = 0, thickness = 0, alphaFactor = 0;
        if (cursor.clickEffect == ClickEffect::circle) {
            radius = (0.6 + 0.8 * p) * 12 * k;
            alphaFactor = 0.35 * (1 - p) * (1 - p);
        } else {
            radius = (10 + 28 * p) * k;
            thickness = 3 * (1 - p) * k;
            alphaFactor = 0.8 * (1 - p);
        }
        const Point2 C{Z.x + click.x * Z.width, Z.y + click.y * Z.height};
        const double e = radius + std::max(thickness, 1.0) + 1;
        const std::optional<Rect2> quad = clampedToCanvas(Rect2{C.x - e, C.y - e, 2 * e, 2 * e}, plan.W, plan.H);
        if (!quad) continue;
        const RGBA& color = cursor.clickEffectColor;
        const double alpha = alphaFactor * color.a;
        RingRecord r{};
        put(r.centre, C.x, C.y);
        r.radius = static_cast<float>(radius);
        r.thickness = static_cast<float>(thickness);
        r.color[0] = static_cast<float>(color.r * alpha);
        r.color[1] = static_cast<float>(color.g * alpha);
        r.color[2] = static_cast<float>(color.b * alpha);
        r.color[3] = static_cast<float>(alpha);
        put(r.zOrigin, Z.x, Z.y);
        put(r.zSize, Z.width, Z.height);
        r.frameRadius = static_cast<float>(plan.layout.frameRadius);
        LayerDraw draw;
        draw.pipeline = "ring_fs";
        draw.quad = quadOf(*quad, plan.W, plan.H);
        draw.setRecord(r);
        draws.push_back(std::move(draw));
    }
    return draws;
}

double cursorBlurAmount(const RenderScene& scene, const FramePlan& plan) {
    return plan.shutter > 0 ? scene.project.look.animation.blurCursor : 0.0;
}

std::optional<LayerDraw> cursorDraw(const RenderScene& scene, const FramePlan& plan, const CursorSprite& sprite,
                                    double blurAmount) {
    const MotionSample& sample = plan.sample;
    if (!(sample.curAlpha > 0.001)) return std::nullopt;
    const CursorSettings& cursor = scene.project.look.cursor;
    const double g = sample.curScale * cursor.size * pointScale(scene, plan);
    const bool touch = cursor.type == CursorType::touch;
    const Size2 size = touch ? Size2{24 * g, 24 * g} : Size2{sprite.pointSize.width * g, sprite.pointSize.height * g};
    const Point2 hotspot = touch ? Point2{12 * g, 12 * g} : Point2{sprite.hotspot.x * g, sprite.hotspot.y * g};
    const Rect2& Z = plan.Z;
    const Point2 R{Z.x + sample.curX * Z.width, Z.y + sample.curY * Z.height};
    const Point2 origin{R.x - hotspot.x, R.y - hotspot.y};

    auto offsetAt = [&](const Rect2& rect, const MotionSample& s) {
        return Point2{(rect.x + rect.width * s.curX - R.x) * blurAmount, (rect.y + rect.height * s.curY - R.y) * blurAmount};
    };
    const Point2 start = offsetAt(plan.rectA, plan.sampleA);
    const Point2 end = offsetAt(plan.rectB, plan.sampleB);
    const double streak = std::hypot(end.x - start.x, end.y - start.y) / 1.5;
    const int samples = std::isfinite(streak) ? static_cast<int>(std::min(std::floor(streak) + 1, 24.0)) : 1;

    const double m = cursor.rotateWhileMoving ? std::max(size.height, size.width) * 0.3 : 1;
    const double x0 = std::max(std::min(origin.x + start.x, origin.x + end.x) - m, 0.0);
    const double y0 = std::max(std::min(origin.y + start.y, origin.y + end.y) - m, 0.0);
    const double x1 = std::min(std::max(origin.x + size.width + start.x, origin.x + size.width + end.x) + m, double(plan.W));
    const double y1 = std::min(std::max(origin.y + size.height + start.y, origin.y + size.height + end.y) + m, double(plan.H));
    if (!(x1 > x0 && y1 > y0)) return std::nullopt;

    double mipBias = 0;
    if (!touch && sprite.pixelWidth() > 0) {
        mipBias = std::max(std::log2(sprite.pixelWidth() / std::max(size.width, 1.0)), 0.0);
    }
    CursorRecord r{};
    put(r.origin, origin.x, origin.y);
    put(r.size, size.width, size.height);
    put(r.blurStart, start.x, start.y);
    put(r.blurEnd, end.x, end.y);
    r.alpha = sample.curAlpha;
    r.rotation = sample.curRotation;
    put(r.position, R.x, R.y);
    r.sampleCount = std::max(samples, 1);
    r.touch = touch ? 1 : 0;
    r.mipBias = static_cast<float>(mipBias);
    r.frameRadius = static_cast<float>(plan.layout.frameRadius);
    put(r.zOrigin, Z.x, Z.y);
    put(r.zSize, Z.width, Z.height);
    LayerDraw draw;
    draw.pipeline = "cursor_fs";
    draw.quad = quadOf(Rect2{x0, y0, x1 - x0, y1 - y0}, plan.W, plan.H);
    draw.setRecord(r);
    draw.texture0 = sprite.texture;
    draw.picture0 = sprite.picture;
    draw.textureCount = 1;
    draw.sampler = LayerSampler::mipClamp;
    return draw;
}

}  // namespace qm
