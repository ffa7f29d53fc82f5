#include "render/frame_plan.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "core/motion/canvas.hpp"

namespace qm {

namespace {

gpu::QuadRecord quadOf(double x0, double y0, double x1, double y1, int W, int H) {
    return {static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1 - x0), static_cast<float>(y1 - y0),
            static_cast<float>(W), static_cast<float>(H)};
}

void put(float (&out)[2], double a, double b) {
    out[0] = static_cast<float>(a);
    out[1] = static_cast<float>(b);
}

// Holds the camera at rest: the fit's scale, centred.
void restCamera(MotionSample& sample, double restScale) {
    sample.camScale = static_cast<float>(restScale);
    sample.camX = 0.5f;
    sample.camY = 0.5f;
}

// The whole pixels every moment of the recording covers at full opacity: the rectangles'
// common part, less the rounded corners and the inset at their largest, and a pixel for the
// anti-aliased outline.
std::optional<PixelRect> opaqueInterior(const FramePlan& plan, const ScreenRecord& r) {
    if (!(r.frameAlpha >= 1.0f)) return std::nullopt;
    const Rect2 rects[3] = {plan.Z, plan.rectA, plan.rectB};
    double x0 = -HUGE_VAL, y0 = -HUGE_VAL, x1 = HUGE_VAL, y1 = HUGE_VAL, widest = 0;
    for (const Rect2& rect : rects) {
        x0 = std::max(x0, rect.x);
        y0 = std::max(y0, rect.y);
        x1 = std::min(x1, rect.x + rect.width);
        y1 = std::min(y1, rect.y + rect.height);
        widest = std::max(widest, rect.width);
    }
    const double scale = widest / std::max(plan.Z.width, 1.0);
    const double margin = (std::max(double(r.cornerRadius), 0.0) + std::max(double(r.insetWidth), 0.0)) * scale + 1.5;
    x0 += margin;
    y0 += margin;
    x1 -= margin;
    y1 -= margin;
    if (plan.scissor) {
        x0 = std::max(x0, double(plan.scissor->x));
        y0 = std::max(y0, double(plan.scissor->y));
        x1 = std::min(x1, double(plan.scissor->x + plan.scissor->width));
        y1 = std::min(y1, double(plan.scissor->y + plan.scissor->height));
    }
    x0 = std::ceil(std::max(x0, 0.0));
    y0 = std::ceil(std::max(y0, 0.0));
    x1 = std::floor(std::min(x1, double(plan.W)));
    y1 = std::floor(std::min(y1, double(plan.H)));
    // Not a number fails here too.
    if (!(x1 > x0 && y1 > y0)) return std::nullopt;
    return PixelRect{int(x0), int(y0), int(x1 - x0), int(y1 - y0)};
}

}  // namespace

BaseLayers::BaseLayers(const FramePlan& plan)
    : W(plan.W), H(plan.H), scissor(plan.scissor), shadowQuad(plan.shadowQuad), shadow(plan.shadow),
      screenQuad(plan.screenQuad), screen(plan.screen), screenVariant(plan.screenVariant),
      opaqueRecording(plan.opaqueRecording) {}

bool operator==(const BaseLayers& a, const BaseLayers& b) {
    // The records bit for bit: a value that is not a number counts as a change.
    auto same = [](const auto& x, const auto& y) { return std::memcmp(&x, &y, sizeof x) == 0; };
    auto sameQuad = [&](const std::optional<gpu::QuadRecord>& x, const std::optional<gpu::QuadRecord>& y) {
        return x.has_value() == y.has_value() && (!x || same(*x, *y));
    };
    return a.W == b.W && a.H == b.H && a.scissor == b.scissor && sameQuad(a.shadowQuad, b.shadowQuad) &&
           same(a.shadow, b.shadow) && sameQuad(a.screenQuad, b.screenQuad) && same(a.screen, b.screen) &&
           a.screenVariant == b.screenVariant && a.opaqueRecording == b.opaqueRecording;
}

std::optional<PixelRect> clampedScissor(const std::optional<Rect2>& scissor, int W, int H) {
    if (!scissor) return std::nullopt;
    const double x0 = std::max(scissor->x, 0.0), y0 = std::max(scissor->y, 0.0);
    const double x1 = std::min(double(W), scissor->x + scissor->width);
    const double y1 = std::min(double(H), scissor->y + scissor->height);
    if (!(x0 < x1 && y0 < y1)) return std::nullopt;
    return PixelRect{static_cast<int>(truncatedInt(x0)), static_cast<int>(truncatedInt(y0)),
                     static_cast<int>(truncatedInt(std::max(x1 - x0, 1.0))),
                     static_cast<int>(truncatedInt(std::max(y1 - y0, 1.0)))};
}

int shutterSampleCount(const Rect2& a, const Rect2& b) {
    // How far the frame's outline travels while the shutter is open: the larger move of its
    // two corners, in canvas pixels.
    const double travel = std::max({std::abs(b.x - a.x), std::abs(b.y - a.y),
                                    std::abs((b.x + b.width) - (a.x + a.width)),
                                    std::abs((b.y + b.height) - (a.y + a.height))});
    // Under a pixel nothing visibly moves; beyond, moments 4 pixels apart blend into a
    // smooth smear once averaged with the bilinear filter. A rectangle that is not a number
    // counts as still.
    if (!(travel >= 1.0)) return 1;
    return static_cast<int>(std::min(std::ceil(travel / 4.0) + 1.0, double(maxShutterSamples)));
}

std::vector<PixelRect> rectsAround(const PixelRect& area, const std::optional<PixelRect>& hole) {
    std::vector<PixelRect> out;
    if (area.width <= 0 || area.height <= 0) return out;
    const int ax1 = area.x + area.width, ay1 = area.y + area.height;
    const int hx0 = hole ? std::max(hole->x, area.x) : 0, hy0 = hole ? std::max(hole->y, area.y) : 0;
    const int hx1 = hole ? std::min(hole->x + hole->width, ax1) : 0, hy1 = hole ? std::min(hole->y + hole->height, ay1) : 0;
    if (!hole || hx0 >= hx1 || hy0 >= hy1) {
        out.push_back(area);
        return out;
    }
    auto add = [&](int x0, int y0, int x1, int y1) {
        if (x1 > x0 && y1 > y0) out.push_back({x0, y0, x1 - x0, y1 - y0});
    };
    add(area.x, area.y, ax1, hy0);
    add(area.x, hy1, ax1, ay1);
    add(area.x, hy0, hx0, hy1);
    add(hx1, hy0, ax1, hy1);
    return out;
}

std::pair<int, float> resamplingFor(double s, RenderQuality quality) {
    if (quality == RenderQuality::performance) return {0, 0.0f};
    if (s < 0.4) return {3, 0.0f};
    if (s < 0.75) return {1, 0.0f};
    if (s <= 1.05) return {0, 0.0f};
    return {2, static_cast<float>(std::clamp((s - 1.5) * 0.25, 0.0, 0.5))};
}

FramePlan planFrame(const RenderScene& scene, double time, int W, int H, const FrameSettings& settings,
                    std::optional<Size2> recordingSize) {
    FramePlan plan;
    const LookSettings& look = scene.project.look;
    plan.W = W;
    plan.H = H;
    plan.S = std::min(W, H);

    // Shutter and motion samples.
    if (look.animation.motionBlurEnabled && settings.quality == RenderQuality::quality && !settings.isGIF) {
        plan.shutter = look.animation.motionBlurStrength / 30.0;
    }
    const MotionTrack* motion = scene.motion.get();
    auto sampleAt = [&](double t) { return motion ? motion->sampleAt(t) : MotionSample{}; };
    plan.sample = sampleAt(time);
    if (plan.shutter > 0) {
        const double opening = time - plan.shutter / 2;
        const double closing = time + plan.shutter / 2;
        plan.sampleA = sampleAt(opening > 0 ? opening : 0);
        plan.sampleB = sampleAt(motion ? std::min(closing, motion->duration()) : closing);
    } else {
        plan.sampleA = plan.sample;
        plan.sampleB = plan.sample;
    }
    if (settings.forceRestCamera) {
        const double restScale = motion && motion->key() ? motion->key()->fit.baseScale : 1.0;
        for (MotionSample* s : {&plan.sample, &plan.sampleA, &plan.sampleB}) restCamera(*s, restScale);
    }
    // A cut or a jump of the camera is not smeared; neither is a jump of the cursor. A ratio
    // that is not a number counts as a jump.
    const double zoomChange = std::abs(std::log(double(plan.sampleB.camScale) / double(plan.sampleA.camScale)));
    const double panChange = std::hypot(double(plan.sampleB.camX) - plan.sampleA.camX,
                                        double(plan.sampleB.camY) - plan.sampleA.camY);
    if (!(zoomChange <= 0.3) || panChange > 0.15) {
        for (MotionSample* s : {&plan.sampleA, &plan.sampleB}) {
            s->camScale = plan.sample.camScale;
            s->camX = plan.sample.camX;
            s->camY = plan.sample.camY;
        }
    }
    const double cursorChange = std::hypot(double(plan.sampleB.curX) - plan.sampleA.curX,
                                           double(plan.sampleB.curY) - plan.sampleA.curY);
    if (cursorChange > 0.25) {
        for (MotionSample* s : {&plan.sampleA, &plan.sampleB}) {
            s->curX = plan.sample.curX;
            s->curY = plan.sample.curY;
        }
    }

    // Layout.
    LayoutInput input;
    input.canvas = {double(W), double(H)};
    input.look = look;
    input.cropAspect = scene.cropAspect;
    input.hasCamera = scene.assets && scene.assets->hasCamera();
    input.cameraAspect = scene.assets ? scene.assets->cameraAspect() : 16.0 / 9.0;
    input.timeline = scene.layoutTimeline;
    input.time = time;
    input.camScale = plan.sample.camScale;
    input.camFocus = {plan.sample.camX, plan.sample.camY};
    input.cameraVisibility = scene.cameraVisibility(time);
    plan.layout = LayoutSolver::solve(input);
    plan.Z = plan.layout.frameZoomed;

    if (plan.shutter > 0) {
        const double s = plan.sample.camScale, x = plan.sample.camX, y = plan.sample.camY;
        auto zoomedAt = [&](const MotionSample& m) {
            return LayoutSolver::zoomRect(plan.layout.frameRest, plan.layout.anchor,
                                          s + (m.camScale - s) * look.animation.blurZoom,
                                          {x + (m.camX - x) * look.animation.blurPan, y + (m.camY - y) * look.animation.blurPan});
        };
        plan.rectA = zoomedAt(plan.sampleA);
        plan.rectB = zoomedAt(plan.sampleB);
    } else {
        plan.rectA = plan.Z;
        plan.rectB = plan.Z;
    }
    plan.sourceTime = scene.mapper.sourceAtOutput(time).time;
    for (std::size_t i = 0; i < scene.masks.size(); ++i) {
        if (scene.masks[i].span.contains(time)) plan.activeMasks.push_back(i);
    }

    plan.scissor = clampedScissor(plan.layout.scissor, W, H);

    const Rect2& Z = plan.Z;
    const double frameAlpha = plan.layout.frameAlpha;

    // Window shadow.
    if (look.shadow.enabled && look.shadow.opacity > 0 && frameAlpha > 0.001) {
        const double angle = look.shadow.angle * std::numbers::pi / 180.0;
        const double d = look.shadow.distance * plan.S;
        const double b = std::max(0.5, look.shadow.softness * plan.S);
        const Point2 origin{Z.x + std::cos(angle) * d, Z.y + std::sin(angle) * d};
        const double m = 3 * b + 2;
        const double x0 = std::max(origin.x - m, 0.0), y0 = std::max(origin.y - m, 0.0);
        const double x1 = std::min(double(W), origin.x - m + Z.width + 2 * m);
        const double y1 = std::min(double(H), origin.y - m + Z.height + 2 * m);
        if (x1 > x0 && y1 > y0) {
            plan.shadowQuad = quadOf(x0, y0, x1, y1, W, H);
            put(plan.shadow.origin, origin.x, origin.y);
            put(plan.shadow.size, Z.width, Z.height);
            plan.shadow.color[0] = plan.shadow.color[1] = plan.shadow.color[2] = 0;
            plan.shadow.color[3] = static_cast<float>(look.shadow.opacity * frameAlpha);
            plan.shadow.cornerRadius = static_cast<float>(plan.layout.frameRadius);
            plan.shadow.blurRadius = static_cast<float>(b);
        }
    }

    // Recording.
    const double textureWidth = recordingSize ? recordingSize->width : 1.0;
    const double product = textureWidth * look.crop.width;
    plan.displayScale = product > 1 ? Z.width / product : Z.width;
    if (recordingSize && frameAlpha > 0.001) {
        const double x0 = std::max(Z.x, 0.0), y0 = std::max(Z.y, 0.0);
        const double x1 = std::min(double(W), Z.x + Z.width), y1 = std::min(double(H), Z.y + Z.height);
        if (x1 > x0 && y1 > y0) {
            plan.screenQuad = quadOf(x0, y0, x1, y1, W, H);
            ScreenRecord& r = plan.screen;
            put(r.zOrigin, Z.x, Z.y);
            put(r.zSize, Z.width, Z.height);
            put(r.rectAOrigin, plan.rectA.x, plan.rectA.y);
            put(r.rectASize, plan.rectA.width, plan.rectA.height);
            put(r.rectBOrigin, plan.rectB.x, plan.rectB.y);
            put(r.rectBSize, plan.rectB.width, plan.rectB.height);
            put(r.cropOrigin, look.crop.x, look.crop.y);
            put(r.cropSize, look.crop.width, look.crop.height);
            const RGBA& inset = look.insetColor;
            r.insetColor[0] = static_cast<float>(inset.r * inset.a);
            r.insetColor[1] = static_cast<float>(inset.g * inset.a);
            r.insetColor[2] = static_cast<float>(inset.b * inset.a);
            r.insetColor[3] = static_cast<float>(inset.a);
            put(r.textureSize, recordingSize->width, recordingSize->height);
            r.cornerRadius = static_cast<float>(plan.layout.frameRadius);
            r.insetWidth = static_cast<float>(look.inset * plan.S * Z.width / std::max(plan.layout.frameRest.width, 1.0));
            r.frameAlpha = static_cast<float>(frameAlpha);
            r.sampleCount = plan.shutter > 0 ? shutterSampleCount(plan.rectA, plan.rectB) : 1;
            const auto [filter, sharpen] = resamplingFor(plan.displayScale, settings.quality);
            r.filter = filter;
            r.sharpen = sharpen;
            // A frame that moves at all keeps the motion-blur variant's bilinear look, even with
            // one moment, so a held zoom that drifts with the cursor does not flicker between
            // filters; equal rectangles are a still frame.
            const bool moving = !(plan.rectA == plan.rectB);
            plan.screenVariant = plan.shutter > 0 && moving ? screenMotionBlurVariant : filter;
            plan.opaqueRecording = opaqueInterior(plan, r);
        }
    }
    return plan;
}

}  // namespace qm
