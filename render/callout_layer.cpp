#include "render/callout_layer.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "render/overlay_records.hpp"

namespace qm {

namespace {

constexpr double fadeSeconds = 0.18;
constexpr RGBA defaultCalloutColor{0.24, 0.86, 0.59, 1};

void put(float (&out)[2], double a, double b) {
    out[0] = static_cast<float>(a);
    out[1] = static_cast<float>(b);
}

double clampTo(double v, double lo, double hi) { return std::max(lo, std::min(v, hi)); }

// Everything a callout's draws share.
struct CalloutFrame {
    const FramePlan& plan;
    const Rect2& crop;
    RGBA color;
    double opacity;
    const OverlaySpriteSource& sprites;
    std::vector<LayerDraw>& out;

    Point2 toCanvas(const Point2& p) const {
        const Rect2& Z = plan.Z;
        const double cw = crop.width > 0 ? crop.width : 1, ch = crop.height > 0 ? crop.height : 1;
        return {(p.x - crop.x) / cw * Z.width + Z.x, (p.y - crop.y) / ch * Z.height + Z.y};
    }
    Rect2 toCanvas(const Rect2& r) const {
        const Point2 origin = toCanvas(Point2{r.x, r.y});
        const Point2 corner = toCanvas(Point2{r.maxX(), r.maxY()});
        return {origin.x, origin.y, corner.x - origin.x, corner.y - origin.y};
    }
    std::optional<OverlaySpriteCache::Sprite> sprite(const OverlaySpriteCache::Kind& kind) const {
        return sprites ? sprites(kind) : std::nullopt;
    }
    void drawSprite(const OverlaySpriteCache::Sprite& sprite, const Rect2& rect) const {
        if (opacity > 0.001) out.push_back(spriteDraw(sprite.texture, rect, opacity, plan.W, plan.H, sprite.picture));
    }
    // An outline inside `shape`; quads are the shape grown by `margin`, clipped to the canvas.
    void drawStroke(const Rect2& shape, double radius, double lineWidth, double margin) const {
        const std::optional<Rect2> quad = clampedToCanvas(grown(shape, margin), plan.W, plan.H);
        if (!quad) return;
        StrokeRecord r{};
        put(r.origin, shape.x, shape.y);
        put(r.size, shape.width, shape.height);
        r.color[0] = static_cast<float>(color.r);
        r.color[1] = static_cast<float>(color.g);
        r.color[2] = static_cast<float>(color.b);
        r.color[3] = 1;
        put(r.zOrigin, plan.Z.x, plan.Z.y);
        put(r.zSize, plan.Z.width, plan.Z.height);
        put(r.cropOrigin, crop.x, crop.y);
        put(r.cropSize, crop.width, crop.height);
        r.cornerRadius = static_cast<float>(radius);
        r.lineWidth = static_cast<float>(lineWidth);
        r.opacity = static_cast<float>(opacity);
        LayerDraw draw;
        draw.pipeline = "stroke_fs";
        draw.quad = quadOf(*quad, plan.W, plan.H);
        draw.setRecord(r);
        out.push_back(std::move(draw));
    }
};

int badgeNumber(std::int64_t number) {
    return static_cast<int>(std::clamp<std::int64_t>(number, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

void drawBadge(const CalloutFrame& frame, const CalloutSegment& callout, const Point2& P, double age) {
    const auto sprite = frame.sprite(OverlaySpriteCache::Badge{badgeNumber(callout.number), frame.color,
                                                               spritePx(0.05 * frame.plan.S)});
    if (!sprite) return;
    const double scale = badgeScale(age);
    const double w = sprite->width * scale, h = sprite->height * scale;
    frame.drawSprite(*sprite, Rect2{P.x - w / 2, P.y - h / 2, w, h});
}

void drawLabel(const CalloutFrame& frame, const CalloutSegment& callout, const BrandSettings& brand, const Point2& P,
               double age) {
    if (callout.text.empty()) return;
    const double S = frame.plan.S, W = frame.plan.W, H = frame.plan.H;
    if (const auto sprite =
            frame.sprite(OverlaySpriteCache::Label{callout.text, frame.color, spritePx(0.032 * S), brand.font})) {
        const double w = sprite->width, h = sprite->height;
        const bool onRight = P.x + w < W - 0.02 * S;
        const double slide = (1 - std::min(age / 0.22, 1.0)) * 0.02 * S;
        const double x = onRight ? P.x + 0.012 * S - slide : P.x - w - 0.012 * S + slide;
        const double y = clampTo(P.y - h / 2, 0, H - h);
        frame.drawSprite(*sprite, Rect2{x, y, w, h});
    }
    // The dot on the point.
    const Rect2 dot{P.x - 0.003 * S, P.y - 0.003 * S, 0.006 * S, 0.006 * S};
    frame.drawStroke(dot, 0.003 * S, 0.008 * S, 0.02 * S);
}

void drawBox(const CalloutFrame& frame, const CalloutSegment& callout, const BrandSettings& brand, double age) {
    const double S = frame.plan.S, W = frame.plan.W;
    const double e = smoothstep(std::min(std::max(4 * age, 0.0), 1.0));
    const Rect2 shape = grown(frame.toCanvas(callout.rect), (1 - e) * 0.015 * S);
    const double radius = std::min(0.3 * std::min(shape.width, shape.height), 0.012 * S);
    const double lineWidth = std::max(0.0045 * S, 2.0);
    frame.drawStroke(shape, radius, lineWidth, 3 * lineWidth);
    if (callout.text.empty()) return;
    const auto sprite = frame.sprite(OverlaySpriteCache::Label{callout.text, frame.color, spritePx(0.026 * S), brand.font});
    if (!sprite) return;
    const double lw = sprite->width, lh = sprite->height;
    const double y = shape.y - lh > 0 ? shape.y - lh + 0.18 * lh : shape.y + shape.height - 0.18 * lh;
    const double x = clampTo(shape.x - 0.3 * lh, 0, W - lw);
    frame.drawSprite(*sprite, Rect2{x, y, lw, lh});
}

void drawArrow(const CalloutFrame& frame, const CalloutSegment& callout, const BrandSettings& brand, const Point2& P,
               double age) {
    const double S = frame.plan.S, W = frame.plan.W, H = frame.plan.H;
    const bool left = P.x < W / 2, upper = P.y < H / 2;
    const auto from = static_cast<OverlaySpriteCache::ArrowFrom>((left ? 1 : 0) + (upper ? 2 : 0));
    const auto arrow = frame.sprite(OverlaySpriteCache::Arrow{from, frame.color, spritePx(0.14 * S)});
    if (!arrow) return;
    const double w = arrow->width, h = arrow->height;
    const double pad = (w - 0.14 * S) / 2;
    const double slide = (1 - smoothstep(std::min(std::max(age / 0.3, 0.0), 1.0))) * 0.03 * S;
    const double x = left ? P.x - pad + slide : P.x - w + pad - slide;
    const double y = upper ? P.y - pad + slide : P.y - h + pad - slide;
    frame.drawSprite(*arrow, Rect2{x, y, w, h});
    if (callout.text.empty()) return;
    const auto label = frame.sprite(OverlaySpriteCache::Label{callout.text, frame.color, spritePx(0.028 * S), brand.font});
    if (!label) return;
    const double lw = label->width, lh = label->height;
    const double tailX = left ? x + w - pad : x + pad;
    const double labelX = clampTo(tailX - lw * (left ? 0.3 : 0.7), 0, W - lw);
    const double labelY = clampTo(upper ? y + h - pad : y + pad - lh, 0, H - lh);
    frame.drawSprite(*label, Rect2{labelX, labelY, lw, lh});
}

}  // namespace

RGBA calloutColor(const CalloutSegment& callout, const BrandSettings& brand) {
    if (callout.color) return *callout.color;
    return brand.useColorForCallouts ? brand.color : defaultCalloutColor;
}

double calloutFade(const CalloutSpan& span, double time) {
    if (!(span.span.start - 0.001 <= time && time < span.span.end)) return 0;
    const double f = std::min(time - span.span.start, span.span.end - time) / fadeSeconds;
    if (!(f > 0)) return 0;
    return std::min(f, 1.0);
}

double badgeScale(double age) {
    const double q = std::min(std::max(age, 0.0) / 0.28, 1.0);
    const double pop = 1 + (1 - 0.4 * q) * 0.18 * std::sin(std::numbers::pi * q);
    const double growth = std::min(q + 0.6, 1.0);
    return pop * growth;
}

std::vector<LayerDraw> calloutDraws(const RenderScene& scene, const FramePlan& plan, double time,
                                    const OverlaySpriteSource& sprites) {
    std::vector<LayerDraw> draws;
    const BrandSettings& brand = scene.project.brand;
    for (const CalloutSpan& span : scene.callouts) {
        const double f = calloutFade(span, time);
        if (f <= 0) continue;
        const CalloutSegment& callout = span.callout;
        const double age = time - span.span.start;
        const CalloutFrame frame{plan, scene.project.look.crop, calloutColor(callout, brand), f, sprites, draws};
        const Point2 P = frame.toCanvas(callout.point);
        switch (callout.kind) {
            case CalloutKind::badge: drawBadge(frame, callout, P, age); break;
            case CalloutKind::label: drawLabel(frame, callout, brand, P, age); break;
            case CalloutKind::box: drawBox(frame, callout, brand, age); break;
            case CalloutKind::arrow: drawArrow(frame, callout, brand, P, age); break;
        }
    }
    return draws;
}

}  // namespace qm
