#include "core/model/segments.hpp"

#include <algorithm>

namespace qm {

MaskRegion::MaskRegion(std::vector<MaskKeyframe> keyframes_, std::optional<std::string> label_)
    : keyframes(std::move(keyframes_)), label(std::move(label_)) {
    std::stable_sort(keyframes.begin(), keyframes.end(),
                     [](const MaskKeyframe& a, const MaskKeyframe& b) { return a.t < b.t; });
}

std::optional<Rect2> MaskRegion::rectAt(double t) const {
    if (keyframes.empty()) return std::nullopt;
    if (t <= keyframes.front().t) return keyframes.front().rect;
    if (t >= keyframes.back().t) return keyframes.back().rect;
    // Stored order is trusted (a decoded region keeps the file's order), so walk it rather
    // than search it.
    for (std::size_t i = 1; i < keyframes.size(); ++i) {
        if (t < keyframes[i].t) {
            const MaskKeyframe& p = keyframes[i - 1];
            const MaskKeyframe& k = keyframes[i];
            const double u = (t - p.t) / std::max(0.000001, k.t - p.t);
            return Rect2::lerp(p.rect, k.rect, u);
        }
    }
    return keyframes.back().rect;
}

std::vector<Rect2> MaskSegment::rectsAt(double t) const {
    if (regions.empty()) return {rect};
    std::vector<Rect2> out;
    for (const MaskRegion& region : regions) {
        if (out.size() == maxRects) break;
        if (auto r = region.rectAt(t)) out.push_back(*r);
    }
    return out;
}

// ---- JSON ----------------------------------------------------------------------------------

Json JsonCodec<ZoomSegment>::encode(const ZoomSegment& z) {
    return JsonWriter()
        .set("id", z.id)
        .set("start", z.start)
        .set("end", z.end)
        .set("mode", z.mode)
        .set("style", z.style)
        .set("origin", z.origin)
        .set("note", z.note)
        .set("level", z.level)
        .set("focus", z.focus)
        .set("instant", z.instant)
        .set("lensSize", z.lensSize)
        .set("isEnabled", z.isEnabled)
        .set("clickCount", z.clickCount)
        .set("isUserEdited", z.isUserEdited)
        .set("elementRect", z.elementRect)
        .take();
}

ZoomSegment JsonCodec<ZoomSegment>::decode(const Json& json) {
    JsonReader r(json, "A zoom segment");
    ZoomSegment z;
    z.id = r.idValue();
    z.start = r.required<double>("start");
    z.end = r.required<double>("end");
    z.mode = r.value("mode", ZoomMode::automatic);
    z.style = r.value("style", ZoomStyle::classic);
    z.origin = r.value("origin", ZoomOrigin::clicks);
    z.note = r.value<std::optional<std::string>>("note", std::nullopt);
    z.level = r.value("level", 2.0);
    z.focus = r.value("focus", Point2::center);
    z.instant = r.value("instant", false);
    z.lensSize = r.value("lensSize", ZoomSegment::defaultLensSize);
    z.isEnabled = r.value("isEnabled", true);
    z.clickCount = r.value<std::int64_t>("clickCount", 0);
    z.isUserEdited = r.value("isUserEdited", false);
    z.elementRect = r.value<std::optional<Rect2>>("elementRect", std::nullopt);
    return z;
}

Json JsonCodec<LayoutSegment>::encode(const LayoutSegment& l) {
    return JsonWriter()
        .set("id", l.id)
        .set("start", l.start)
        .set("end", l.end)
        .set("layout", l.layout)
        .set("splitCameraFraction", l.splitCameraFraction)
        .take();
}

LayoutSegment JsonCodec<LayoutSegment>::decode(const Json& json) {
    JsonReader r(json, "A layout segment");
    LayoutSegment l;
    l.id = r.required<Uuid>("id");
    l.start = r.required<double>("start");
    l.end = r.required<double>("end");
    l.layout = r.required<CameraLayout>("layout");
    l.splitCameraFraction = r.required<double>("splitCameraFraction");
    return l;
}

Json JsonCodec<MaskKeyframe>::encode(const MaskKeyframe& k) {
    return JsonWriter().set("t", k.t).set("rect", k.rect).take();
}

MaskKeyframe JsonCodec<MaskKeyframe>::decode(const Json& json) {
    JsonReader r(json, "A mask keyframe");
    MaskKeyframe k;
    k.t = r.required<double>("t");
    k.rect = r.required<Rect2>("rect");
    return k;
}

Json JsonCodec<MaskRegion>::encode(const MaskRegion& region) {
    return JsonWriter().set("keyframes", region.keyframes).set("label", region.label).take();
}

MaskRegion JsonCodec<MaskRegion>::decode(const Json& json) {
    JsonReader r(json, "A mask region");
    // The file's keyframe order is kept as stored.
    MaskRegion region;
    region.keyframes = r.required<std::vector<MaskKeyframe>>("keyframes");
    region.label = r.optional<std::string>("label");
    return region;
}

Json JsonCodec<MaskSegment>::encode(const MaskSegment& m) {
    return JsonWriter()
        .set("id", m.id)
        .set("start", m.start)
        .set("end", m.end)
        .set("kind", m.kind)
        .set("rect", m.rect)
        .set("cornerRadius", m.cornerRadius)
        .set("opacity", m.opacity)
        .set("blurRadius", m.blurRadius)
        .set("isEnabled", m.isEnabled)
        .set("regions", m.regions)
        .set("isAutoRedaction", m.isAutoRedaction)
        .take();
}

MaskSegment JsonCodec<MaskSegment>::decode(const Json& json) {
    JsonReader r(json, "A mask segment");
    MaskSegment m;
    const MaskSegment defaults;
    m.id = r.idValue();
    m.start = r.required<double>("start");
    m.end = r.required<double>("end");
    m.kind = r.value("kind", defaults.kind);
    m.rect = r.value("rect", defaults.rect);
    m.cornerRadius = r.value("cornerRadius", defaults.cornerRadius);
    m.opacity = r.value("opacity", defaults.opacity);
    m.blurRadius = r.value("blurRadius", defaults.blurRadius);
    m.isEnabled = r.value("isEnabled", defaults.isEnabled);
    m.regions = r.value("regions", defaults.regions);
    m.isAutoRedaction = r.value("isAutoRedaction", defaults.isAutoRedaction);
    return m;
}

}  // namespace qm
