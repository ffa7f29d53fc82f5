#include "export/gif_frame_rule.hpp"

#include <cmath>

namespace qm {

namespace {

bool inside(double v) { return v > 0.001 && v < 0.999; }

bool brandAnimates(const RenderScene& scene, double t) {
    const auto& brand = scene.project.brand;
    return inside(brand.introAlphaAt(t)) || inside(brand.outroAlphaAt(t, scene.mapper.outputDuration())) ||
           inside(brand.lowerThirdProgressAt(t));
}

bool calloutAnimates(const RenderScene& scene, double t) {
    for (const auto& c : scene.callouts) {
        if ((t >= c.span.start - 0.05 && t < c.span.start + 0.4) || std::abs(c.span.end - t) < 0.25) return true;
    }
    return false;
}

// A visible mask that follows tracked regions, or one near its start or end, where it fades.
bool maskAnimates(const RenderScene& scene, double t) {
    for (const auto& m : scene.masks) {
        if (m.span.contains(t) && m.mask.isMoving()) return true;
        if (std::abs(t - m.span.start) < 0.25 || std::abs(t - m.span.end) < 0.25) return true;
    }
    return false;
}

}  // namespace

bool sameLayout(const FrameLayout& a, const FrameLayout& b) {
    return a.canvas == b.canvas && a.frameRest == b.frameRest && a.frameZoomed == b.frameZoomed &&
           a.frameAlpha == b.frameAlpha && a.frameRadius == b.frameRadius && a.anchor == b.anchor &&
           a.scissor == b.scissor && a.camera == b.camera;
}

bool gifFrameNeedsRender(const RenderScene& scene, double t, const GifFrameFacts& now,
                         const std::optional<GifFrameFacts>& previous, bool hasPendingImage) {
    if (scene.project.keystrokes.enabled || scene.project.captions.enabled) return true;
    if (now.hasCamera) return true;
    if (scene.motion && !scene.motion->recentClicksAt(t, 0.5).empty()) return true;
    if (calloutAnimates(scene, t)) return true;
    if (brandAnimates(scene, t)) return true;
    if (maskAnimates(scene, t)) return true;
    if (!hasPendingImage || !previous) return true;
    if (now.activeMasks != previous->activeMasks) return true;
    if (!sameLayout(now.layout, previous->layout)) return true;
    if (now.cameraVisibility != previous->cameraVisibility) return true;
    return now.screen != previous->screen || !(now.sample == previous->sample);
}

}  // namespace qm
