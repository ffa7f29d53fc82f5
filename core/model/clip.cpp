#include "core/model/clip.hpp"

namespace qm {

bool Clip::hasSamePropertiesAs(const Clip& other) const {
    return speed == other.speed && volume == other.volume && smoothCursor == other.smoothCursor &&
           hideCursor == other.hideCursor && isTypingSpeedup == other.isTypingSpeedup &&
           directCursor == other.directCursor;
}

Json JsonCodec<Clip>::encode(const Clip& c) {
    return JsonWriter()
        .set("id", c.id)
        .set("sourceStart", c.sourceStart)
        .set("sourceEnd", c.sourceEnd)
        .set("speed", c.speed)
        .set("volume", c.volume)
        .set("smoothCursor", c.smoothCursor)
        .set("hideCursor", c.hideCursor)
        .set("isTypingSpeedup", c.isTypingSpeedup)
        .set("directCursor", c.directCursor)
        .take();
}

Clip JsonCodec<Clip>::decode(const Json& json) {
    JsonReader r(json, "A clip");
    Clip c;
    c.id = r.idValue();
    c.sourceStart = r.required<double>("sourceStart");
    c.sourceEnd = r.required<double>("sourceEnd");
    c.speed = r.value("speed", 1.0);
    c.volume = r.value("volume", 1.0);
    c.smoothCursor = r.value("smoothCursor", true);
    c.hideCursor = r.value("hideCursor", false);
    c.isTypingSpeedup = r.value("isTypingSpeedup", false);
    c.directCursor = r.value("directCursor", false);
    return c;
}

}  // namespace qm
