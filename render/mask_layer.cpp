#include "render/mask_layer.hpp"

#include <algorithm>
#include <cmath>

#include "render/overlay_records.hpp"

namespace qm {

namespace {

constexpr double fadeSeconds = 0.2;

void put(float (&out)[2], double a, double b) {
    out[0] = static_cast<float>(a);
    out[1] = static_cast<float>(b);
}

// A rectangle in fractions of the recording placed on the canvas through the crop and the
// zoomed frame.
Rect2 onCanvas(const Rect2& rect, const Rect2& crop, const Rect2& Z) {
    const double cw = crop.width > 0 ? crop.width : 1, ch = crop.height > 0 ? crop.height : 1;
    return {(rect.x - crop.x) / cw * Z.width + Z.x, (rect.y - crop.y) / ch * Z.height + Z.y, rect.width / cw * Z.width,
            rect.height / ch * Z.height};
}

Rect2 magnified(const Rect2& rect, const Point2& c, double m) {
    return {(rect.x - c.x) * m + c.x, (rect.y - c.y) * m + c.y, rect.width * m, rect.height * m};
}

std::optional<Rect2> intersection(const Rect2& a, const Rect2& b) {
    const double x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const double x1 = std::min(a.maxX(), b.maxX()), y1 = std::min(a.maxY(), b.maxY());
    if (!(x1 > x0 && y1 > y0)) return std::nullopt;
    return Rect2{x0, y0, x1 - x0, y1 - y0};
}

// What a mask record says of one rectangle whether it is drawn inside the lens or not; the
// two record layouts name these fields alike.
struct MaskLook {
    Rect2 rect, frame, crop;
    double cornerRadius, softness, opacity, frameAlpha;

    template <typename Record>
    void fill(Record& r) const {
        put(r.origin, rect.x, rect.y);
        put(r.size, rect.width, rect.height);
        put(r.zOrigin, frame.x, frame.y);
        put(r.zSize, frame.width, frame.height);
        put(r.cropOrigin, crop.x, crop.y);
        put(r.cropSize, crop.width, crop.height);
        r.cornerRadius = static_cast<float>(cornerRadius);
        r.softness = static_cast<float>(softness);
        r.opacity = static_cast<float>(opacity);
        r.frameAlpha = static_cast<float>(frameAlpha);
    }
};

}  // namespace

bool isCoveringMask(MaskKind kind) { return kind == MaskKind::blur || kind == MaskKind::solid; }

double maskFade(const MaskSpan& span, double time) {
    if (!span.span.contains(time)) return 0;
    if (span.mask.isAutoRedaction && isCoveringMask(span.mask.kind)) return 1;
    const double f = std::min((time - span.span.start) / fadeSeconds, (span.span.end - time) / fadeSeconds);
    if (!(f > 0)) return 0;
    return std::min(f, 1.0);
}

const MaskSpan* firstBlurMask(const RenderScene& scene, const FramePlan& plan) {
    for (std::size_t index : plan.activeMasks) {
        if (scene.masks[index].mask.kind == MaskKind::blur) return &scene.masks[index];
    }
    return nullptr;
}

int blurCopySide(int textureSide) { return textureSide < 36 ? 8 : textureSide / 4; }

double blurSigma(int textureHeight, double blurRadius) { return textureHeight * blurRadius * 0.25; }

std::vector<LayerDraw> maskDraws(const MaskSpan& span, const FramePlan& plan, const Rect2& crop, double time,
                                 const LensClip& clip, const MaskTextures& textures) {
    std::vector<LayerDraw> draws;
    const double f = maskFade(span, time);
    if (f <= 0) return draws;
    const MaskSegment& mask = span.mask;
    std::vector<Rect2> rects = mask.rectsAt(plan.sourceTime);
    if (mask.kind == MaskKind::highlight && rects.size() > 1) rects.resize(1);
    const bool insideLens = !clip.ordinaryPass;
    const Rect2& Z = plan.Z;
    const Rect2 frame = insideLens ? magnified(Z, clip.centre, clip.magnification) : Z;

    for (const Rect2& fraction : rects) {
        Rect2 rect = onCanvas(fraction, crop, Z);
        if (insideLens) {
            rect = magnified(rect, clip.centre, clip.magnification);
            if (!overlapsStrictly(rect, clip.box)) continue;
        }
        const double radius = std::min(rect.width, rect.height) * mask.cornerRadius;
        const double softness = (mask.kind == MaskKind::highlight ? 0.01 : 0.004) * plan.S;
        const double opacity = mask.kind == MaskKind::highlight ? mask.opacity * f : f;

        LayerDraw draw;
        if (mask.kind == MaskKind::highlight) {
            draw.pipeline = "dim_fs";
            draw.quad = quadOf(Rect2{0, 0, double(plan.W), double(plan.H)}, plan.W, plan.H);
        } else {
            if (mask.kind == MaskKind::blur && !textures.blurReady) continue;
            const std::optional<Rect2> quad = intersection(rect, clip.box);
            if (!quad) continue;
            draw.pipeline = mask.kind == MaskKind::solid ? "solid_fs" : "maskblur_fs";
            draw.quad = quadOf(*quad, plan.W, plan.H);
            draw.texture0 = mask.kind == MaskKind::solid ? textures.recording : textures.blurred;
            draw.texture1 = textures.background;
            draw.textureCount = 2;
        }
        // Inside the lens the mask covers the magnified picture at full strength, since the
        // lens itself is drawn at full strength.
        const double frameAlpha = isCoveringMask(mask.kind) ? (insideLens ? 1.0 : plan.layout.frameAlpha) : 0.0;
        const MaskLook look{rect, frame, crop, radius, softness, opacity, frameAlpha};
        if (insideLens) {
            LensMaskRecord r{};
            put(r.lensCentre, clip.centre.x, clip.centre.y);
            r.lensRadius = static_cast<float>(clip.radius);
            r.lensSoftness = static_cast<float>(clip.softness);
            look.fill(r);
            draw.setRecord(r);
            draw.variant = insideLensVariant;
        } else {
            MaskRecord r{};
            r.color[0] = r.color[1] = r.color[2] = 0;
            r.color[3] = 1;
            look.fill(r);
            draw.setRecord(r);
        }
        draws.push_back(std::move(draw));
    }
    return draws;
}

LensPlan lensPlan(const FramePlan& plan, const Rect2& crop, const std::shared_ptr<gpu::Texture>& recording) {
    LensPlan lens;
    const MotionSample& sample = plan.sample;
    if (!(sample.lensAmount > 0.01)) return lens;
    const double S = plan.S;
    const double a = std::min(double(sample.lensAmount), 1.0);
    const double e = a * a * (3 - 2 * a);
    const double D = sample.lensSize * S;
    const double r = (0.55 + 0.45 * e) * D;
    const double m = 1 + (sample.lensLevel - 1) * e;
    const Rect2& Z = plan.Z;
    const Point2 c{Z.x + sample.lensX * Z.width, Z.y + sample.lensY * Z.height};

    // The drop shadow, a little below the lens.
    const double b = 0.02 * S;
    const double side = std::max(2 * r + 6 * b, 0.0);
    if (auto quad = clampedToCanvas(Rect2{c.x - r - 3 * b, c.y - r - 3 * b + 0.01 * S, side, side}, plan.W, plan.H)) {
        ShadowRecord shadow{};
        put(shadow.origin, c.x - r, c.y - r + 0.01 * S);
        put(shadow.size, 2 * r, 2 * r);
        shadow.color[0] = shadow.color[1] = shadow.color[2] = 0;
        shadow.color[3] = static_cast<float>(0.45 * e);
        shadow.cornerRadius = static_cast<float>(r);
        shadow.blurRadius = static_cast<float>(b);
        LayerDraw draw;
        draw.pipeline = "shadow_fs";
        draw.quad = quadOf(*quad, plan.W, plan.H);
        draw.setRecord(shadow);
        lens.draws.push_back(std::move(draw));
    }

    const Rect2 box{c.x - r, c.y - r, 2 * r, 2 * r};
    const std::optional<Rect2> quad = clampedToCanvas(box, plan.W, plan.H);
    if (!quad) return lens;
    const double softness = std::max(0.004 * S, 1.5);
    LensRecord record{};
    put(record.zOrigin, Z.x, Z.y);
    put(record.zSize, Z.width, Z.height);
    put(record.cropOrigin, crop.x, crop.y);
    put(record.cropSize, crop.width, crop.height);
    put(record.centre, c.x, c.y);
    put(record.position, sample.lensX, sample.lensY);
    record.radius = static_cast<float>(r);
    record.magnification = static_cast<float>(m);
    record.amount = static_cast<float>(e);
    record.softness = static_cast<float>(softness);
    LayerDraw draw;
    draw.pipeline = "lens_fs";
    draw.quad = quadOf(*quad, plan.W, plan.H);
    draw.setRecord(record);
    draw.texture0 = recording;
    draw.textureCount = 1;
    lens.draws.push_back(std::move(draw));
    lens.clip = LensClip{c, m, box, r, softness, false};
    return lens;
}

std::vector<LayerDraw> maskLayerDraws(const RenderScene& scene, const FramePlan& plan, double time,
                                      const MaskTextures& textures, bool coveringOnly) {
    std::vector<LayerDraw> draws;
    const Rect2& crop = scene.project.look.crop;
    const LensClip ordinary = LensClip::ordinary(plan.W, plan.H);
    for (std::size_t index : plan.activeMasks) {
        const MaskSpan& span = scene.masks[index];
        if (coveringOnly && !isCoveringMask(span.mask.kind)) continue;
        for (LayerDraw& draw : maskDraws(span, plan, crop, time, ordinary, textures)) draws.push_back(std::move(draw));
    }
    if (coveringOnly) return draws;
    LensPlan lens = lensPlan(plan, crop, textures.recording);
    for (LayerDraw& draw : lens.draws) draws.push_back(std::move(draw));
    if (lens.clip) {
        for (std::size_t index : plan.activeMasks) {
            const MaskSpan& span = scene.masks[index];
            if (span.mask.kind == MaskKind::highlight) continue;
            for (LayerDraw& draw : maskDraws(span, plan, crop, time, *lens.clip, textures)) {
                draws.push_back(std::move(draw));
            }
        }
    }
    return draws;
}

}  // namespace qm
