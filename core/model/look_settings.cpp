#include "core/model/look_settings.hpp"

namespace qm {

std::optional<double> ratio(AspectMode mode) {
    switch (mode) {
        case AspectMode::automatic: return std::nullopt;
        case AspectMode::wide: return 16.0 / 9.0;
        case AspectMode::vertical: return 9.0 / 16.0;
        case AspectMode::square: return 1.0;
        case AspectMode::classic: return 4.0 / 3.0;
        case AspectMode::tall: return 3.0 / 4.0;
    }
    return std::nullopt;
}

std::string_view title(AspectMode mode) {
    switch (mode) {
        case AspectMode::automatic: return "Auto";
        case AspectMode::wide: return "Wide 16:9";
        case AspectMode::vertical: return "Vertical 9:16";
        case AspectMode::square: return "Square 1:1";
        case AspectMode::classic: return "Classic 4:3";
        case AspectMode::tall: return "Tall 3:4";
    }
    return {};
}

Json JsonCodec<GradientSpec>::encode(const GradientSpec& v) {
    return JsonWriter().set("start", v.start).set("end", v.end).set("angle", v.angle).take();
}

GradientSpec JsonCodec<GradientSpec>::decode(const Json& j) {
    JsonReader r(j, "A gradient");
    GradientSpec v;
    v.start = r.required<RGBA>("start");
    v.end = r.required<RGBA>("end");
    v.angle = r.required<double>("angle");
    return v;
}

Json JsonCodec<BackgroundSettings>::encode(const BackgroundSettings& v) {
    return JsonWriter()
        .set("kind", v.kind)
        .set("wallpaperID", v.wallpaperID)
        .set("gradient", v.gradient)
        .set("color", v.color)
        .set("imagePath", v.imagePath)
        .set("blur", v.blur)
        .take();
}

BackgroundSettings JsonCodec<BackgroundSettings>::decode(const Json& j) {
    JsonReader r(j, "The background settings");
    const BackgroundSettings d;
    BackgroundSettings v;
    v.kind = r.value("kind", d.kind);
    v.wallpaperID = r.value("wallpaperID", d.wallpaperID);
    v.gradient = r.value("gradient", d.gradient);
    v.color = r.value("color", d.color);
    v.imagePath = r.value("imagePath", d.imagePath);
    v.blur = r.value("blur", d.blur);
    return v;
}

Json JsonCodec<ShadowSettings>::encode(const ShadowSettings& v) {
    return JsonWriter()
        .set("enabled", v.enabled)
        .set("angle", v.angle)
        .set("distance", v.distance)
        .set("softness", v.softness)
        .set("opacity", v.opacity)
        .take();
}

ShadowSettings JsonCodec<ShadowSettings>::decode(const Json& j) {
    JsonReader r(j, "The shadow settings");
    const ShadowSettings d;
    ShadowSettings v;
    v.enabled = r.value("enabled", d.enabled);
    v.angle = r.value("angle", d.angle);
    v.distance = r.value("distance", d.distance);
    v.softness = r.value("softness", d.softness);
    v.opacity = r.value("opacity", d.opacity);
    return v;
}

Json JsonCodec<LookSettings>::encode(const LookSettings& v) {
    return JsonWriter()
        .set("aspect", v.aspect)
        .set("alwaysZoomed", v.alwaysZoomed)
        .set("crop", v.crop)
        .set("background", v.background)
        .set("padding", v.padding)
        .set("cornerRadius", v.cornerRadius)
        .set("inset", v.inset)
        .set("insetColor", v.insetColor)
        .set("shadow", v.shadow)
        .set("cursor", v.cursor)
        .set("animation", v.animation)
        .set("camera", v.camera)
        .set("defaultZoomLevel", v.defaultZoomLevel)
        .take();
}

LookSettings JsonCodec<LookSettings>::decode(const Json& j) {
    JsonReader r(j, "The look");
    const LookSettings d;
    LookSettings v;
    v.aspect = r.value("aspect", d.aspect);
    v.alwaysZoomed = r.value("alwaysZoomed", d.alwaysZoomed);
    v.crop = r.value("crop", d.crop);
    v.background = r.value("background", d.background);
    v.padding = r.value("padding", d.padding);
    v.cornerRadius = r.value("cornerRadius", d.cornerRadius);
    v.inset = r.value("inset", d.inset);
    v.insetColor = r.value("insetColor", d.insetColor);
    v.shadow = r.value("shadow", d.shadow);
    v.cursor = r.value("cursor", d.cursor);
    v.animation = r.value("animation", d.animation);
    v.camera = r.value("camera", d.camera);
    v.defaultZoomLevel = r.value("defaultZoomLevel", d.defaultZoomLevel);
    return v;
}

}  // namespace qm
