#include "core/model/callout.hpp"

namespace qm {

std::string_view title(CalloutKind kind) {
    switch (kind) {
        case CalloutKind::badge: return "Step badge";
        case CalloutKind::label: return "Label";
        case CalloutKind::box: return "Box";
        case CalloutKind::arrow: return "Arrow";
    }
    return {};
}

Json JsonCodec<CalloutSegment>::encode(const CalloutSegment& c) {
    return JsonWriter()
        .set("id", c.id)
        .set("start", c.start)
        .set("end", c.end)
        .set("kind", c.kind)
        .set("number", c.number)
        .set("text", c.text)
        .set("point", c.point)
        .set("rect", c.rect)
        .set("color", c.color)
        .set("isEnabled", c.isEnabled)
        .take();
}

CalloutSegment JsonCodec<CalloutSegment>::decode(const Json& json) {
    JsonReader r(json, "A callout");
    CalloutSegment c;
    c.id = r.idValue();
    c.start = r.required<double>("start");
    c.end = r.required<double>("end");
    c.kind = r.value("kind", CalloutKind::badge);
    c.number = r.value<std::int64_t>("number", 1);
    c.text = r.value<std::string>("text", "");
    c.point = r.value("point", Point2::center);
    c.rect = r.value("rect", Rect2{0.4, 0.4, 0.2, 0.12});
    c.color = r.value<std::optional<RGBA>>("color", std::nullopt);
    c.isEnabled = r.value("isEnabled", true);
    return c;
}

}  // namespace qm
