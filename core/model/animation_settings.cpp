#include "core/model/animation_settings.hpp"

namespace qm {

Json JsonCodec<AnimationSettings>::encode(const AnimationSettings& v) {
    return JsonWriter()
        .set("motionBlurEnabled", v.motionBlurEnabled)
        .set("motionBlurStrength", v.motionBlurStrength)
        .set("blurCursor", v.blurCursor)
        .set("blurZoom", v.blurZoom)
        .set("blurPan", v.blurPan)
        .set("cursorStyle", v.cursorStyle)
        .set("screenStyle", v.screenStyle)
        .take();
}

AnimationSettings JsonCodec<AnimationSettings>::decode(const Json& j) {
    JsonReader r(j, "The animation settings");
    const AnimationSettings d;
    AnimationSettings v;
    v.motionBlurEnabled = r.value("motionBlurEnabled", d.motionBlurEnabled);
    v.motionBlurStrength = r.value("motionBlurStrength", d.motionBlurStrength);
    v.blurCursor = r.value("blurCursor", d.blurCursor);
    v.blurZoom = r.value("blurZoom", d.blurZoom);
    v.blurPan = r.value("blurPan", d.blurPan);
    v.cursorStyle = r.value("cursorStyle", d.cursorStyle);
    v.screenStyle = r.value("screenStyle", d.screenStyle);
    return v;
}

}  // namespace qm
