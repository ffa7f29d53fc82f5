#include "core/model/cursor_settings.hpp"

namespace qm {

Json JsonCodec<CursorSettings>::encode(const CursorSettings& v) {
    return JsonWriter()
        .set("hidden", v.hidden)
        .set("size", v.size)
        .set("type", v.type)
        .set("alwaysDefaultSystemCursor", v.alwaysDefaultSystemCursor)
        .set("hideWhenIdle", v.hideWhenIdle)
        .set("idleDelay", v.idleDelay)
        .set("loopPosition", v.loopPosition)
        .set("rotateWhileMoving", v.rotateWhileMoving)
        .set("stopAtEnd", v.stopAtEnd)
        .set("removeShakes", v.removeShakes)
        .set("optimizeTypes", v.optimizeTypes)
        .set("clickEffect", v.clickEffect)
        .set("clickEffectColor", v.clickEffectColor)
        .set("clickEffectSize", v.clickEffectSize)
        .set("clickSoundID", v.clickSoundID)
        .set("clickSoundVolume", v.clickSoundVolume)
        .take();
}

CursorSettings JsonCodec<CursorSettings>::decode(const Json& j) {
    JsonReader r(j, "The cursor settings");
    const CursorSettings d;
    CursorSettings v;
    v.hidden = r.value("hidden", d.hidden);
    v.size = r.value("size", d.size);
    v.type = r.value("type", d.type);
    v.alwaysDefaultSystemCursor = r.value("alwaysDefaultSystemCursor", d.alwaysDefaultSystemCursor);
    v.hideWhenIdle = r.value("hideWhenIdle", d.hideWhenIdle);
    v.idleDelay = r.value("idleDelay", d.idleDelay);
    v.loopPosition = r.value("loopPosition", d.loopPosition);
    v.rotateWhileMoving = r.value("rotateWhileMoving", d.rotateWhileMoving);
    v.stopAtEnd = r.value("stopAtEnd", d.stopAtEnd);
    v.removeShakes = r.value("removeShakes", d.removeShakes);
    v.optimizeTypes = r.value("optimizeTypes", d.optimizeTypes);
    v.clickEffect = r.value("clickEffect", d.clickEffect);
    v.clickEffectColor = r.value("clickEffectColor", d.clickEffectColor);
    v.clickEffectSize = r.value("clickEffectSize", d.clickEffectSize);
    v.clickSoundID = r.value("clickSoundID", d.clickSoundID);
    v.clickSoundVolume = r.value("clickSoundVolume", d.clickSoundVolume);
    return v;
}

}  // namespace qm
