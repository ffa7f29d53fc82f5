#include "render/camera_layer.hpp"

#include <algorithm>

#include "render/overlay_records.hpp"
#include "render/shader_records.hpp"

namespace qm {

namespace {

void put(float (&out)[2], double a, double b) {
    out[0] = static_cast<float>(a);
    out[1] = static_cast<float>(b);
}

}  // namespace

std::array<float, 4> lookGrade(CameraLook look) {
    switch (look) {
        case CameraLook::none: return {1.0f, 0.0f, 1.0f, 0.0f};
        case CameraLook::warm: return {1.08f, 0.06f, 1.03f, 0.0f};
        case CameraLook::cool: return {1.0f, -0.06f, 1.03f, 0.0f};
        case CameraLook::vivid: return {1.3f, 0.0f, 1.08f, 0.0f};
        case CameraLook::mono: return {0.0f, 0.0f, 1.1f, 0.0f};
        case CameraLook::cinematic: return {0.9f, 0.0f, 1.1f, 1.0f};
    }
    return {1.0f, 0.0f, 1.0f, 0.0f};
}

Rect2 cameraSourceRect(const Size2& cameraSize, const Size2& bubble, const std::optional<Point2>& face) {
    const double c = cameraSize.width / std::max(cameraSize.height, 1.0);
    const double b = bubble.height > 1 ? bubble.width / bubble.height : bubble.width;
    Size2 extent = b > c ? Size2{1, c / b} : Size2{b / c, 1};
    Point2 centre{0.5, 0.5};
    if (face) {
        extent = {extent.width / 1.3, extent.height / 1.3};
        centre = {std::clamp(face->x, extent.width / 2, 1 - extent.width / 2),
                  std::clamp(face->y, extent.height / 2, 1 - extent.height / 2)};
    }
    return {centre.x - extent.width / 2, centre.y - extent.height / 2, extent.width, extent.height};
}

std::vector<LayerDraw> cameraDraws(const CameraPlacement& placement, const CameraSettings& settings,
                                   const Size2& cameraSize, const CameraTextures& textures, bool hasMask,
                                   const std::optional<Point2>& face, int W, int H) {
    std::vector<LayerDraw> draws;
    const Rect2& rect = placement.rect;
    const double S = std::min(W, H);
    const bool cutout = settings.cutout && hasMask;

    if (!placement.isFullBleed && !cutout) {
        const Rect2 area{rect.x - 0.06 * S, rect.y - 0.06 * S, rect.width + 0.12 * S, rect.height + 0.12 * S};
        if (auto quad = clampedToCanvas(area, W, H)) {
            ShadowRecord shadow{};
            put(shadow.origin, rect.x, rect.y + 0.006 * S);
            put(shadow.size, rect.width, rect.height);
            shadow.color[0] = shadow.color[1] = shadow.color[2] = 0;
            shadow.color[3] = static_cast<float>(placement.alpha * 0.35);
            shadow.cornerRadius = static_cast<float>(placement.radius);
            shadow.blurRadius = static_cast<float>(0.016 * S);
            LayerDraw draw;
            draw.pipeline = "shadow_fs";
            draw.quad = quadOf(*quad, W, H);
            draw.setRecord(shadow);
            draws.push_back(std::move(draw));
        }
    }

    const std::optional<Rect2> quad = clampedToCanvas(rect, W, H);
    if (!quad) return draws;
    const Rect2 source = cameraSourceRect(cameraSize, {rect.width, rect.height}, face);
    CameraRecord r{};
    put(r.origin, rect.x, rect.y);
    put(r.size, rect.width, rect.height);
    put(r.sourceOrigin, source.x, source.y);
    put(r.sourceSize, source.width, source.height);
    r.cornerRadius = cutout ? 0.0f : static_cast<float>(placement.radius);
    r.alpha = static_cast<float>(placement.alpha);
    r.mirror = settings.mirror ? 1 : 0;
    r.cutout = cutout ? 1 : 0;
    const std::array<float, 4> grade = lookGrade(settings.look);
    std::copy(grade.begin(), grade.end(), r.grade);
    r.strength = settings.look == CameraLook::none ? 0.0f : static_cast<float>(settings.lookStrength);
    r.sharpen = static_cast<float>(settings.sharpen);
    put(r.texel, 1.0 / std::max(cameraSize.width, 1.0), 1.0 / std::max(cameraSize.height, 1.0));
    LayerDraw draw;
    draw.pipeline = "camera_fs";
    draw.quad = quadOf(*quad, W, H);
    draw.setRecord(r);
    draw.texture0 = textures.camera;
    // Without a person mask the camera picture stands in for it; the shader ignores it.
    draw.texture1 = textures.mask ? textures.mask : textures.camera;
    draw.textureCount = 2;
    draws.push_back(std::move(draw));
    return draws;
}

}  // namespace qm
