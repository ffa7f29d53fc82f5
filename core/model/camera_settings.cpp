#include "core/model/camera_settings.hpp"

namespace qm {

std::string_view title(CameraLayout layout) {
    switch (layout) {
        case CameraLayout::overlay: return "Camera overlay";
        case CameraLayout::fullscreen: return "Fullscreen camera";
        case CameraLayout::split: return "Split screen";
        case CameraLayout::screenOnly: return "Screen only";
    }
    return {};
}

Json JsonCodec<CameraSettings>::encode(const CameraSettings& v) {
    return JsonWriter()
        .set("hidden", v.hidden)
        .set("position", v.position)
        .set("customPosition", v.customPosition)
        .set("size", v.size)
        .set("roundness", v.roundness)
        .set("shape", v.shape)
        .set("mirror", v.mirror)
        .set("shrinkDuringZoom", v.shrinkDuringZoom)
        .set("zoomSizeFactor", v.zoomSizeFactor)
        .set("defaultLayout", v.defaultLayout)
        .set("cutout", v.cutout)
        .set("hideDuringSilence", v.hideDuringSilence)
        .set("faceTracking", v.faceTracking)
        .set("look", v.look)
        .set("lookStrength", v.lookStrength)
        .set("sharpen", v.sharpen)
        .take();
}

CameraSettings JsonCodec<CameraSettings>::decode(const Json& j) {
    JsonReader r(j, "The camera settings");
    const CameraSettings d;
    CameraSettings v;
    v.hidden = r.value("hidden", d.hidden);
    v.position = r.value("position", d.position);
    v.customPosition = r.value("customPosition", d.customPosition);
    v.size = r.value("size", d.size);
    v.roundness = r.value("roundness", d.roundness);
    v.shape = r.value("shape", d.shape);
    v.mirror = r.value("mirror", d.mirror);
    v.shrinkDuringZoom = r.value("shrinkDuringZoom", d.shrinkDuringZoom);
    v.zoomSizeFactor = r.value("zoomSizeFactor", d.zoomSizeFactor);
    v.defaultLayout = r.value("defaultLayout", d.defaultLayout);
    v.cutout = r.value("cutout", d.cutout);
    v.hideDuringSilence = r.value("hideDuringSilence", d.hideDuringSilence);
    v.faceTracking = r.value("faceTracking", d.faceTracking);
    v.look = r.value("look", d.look);
    v.lookStrength = r.value("lookStrength", d.lookStrength);
    v.sharpen = r.value("sharpen", d.sharpen);
    return v;
}

}  // namespace qm
