#include "core/model/chapter.hpp"

namespace qm {

Json JsonCodec<Chapter>::encode(const Chapter& c) {
    return JsonWriter().set("id", c.id).set("start", c.start).set("title", c.title).take();
}

Chapter JsonCodec<Chapter>::decode(const Json& json) {
    JsonReader r(json, "A chapter");
    Chapter c;
    c.id = r.required<Uuid>("id");
    c.start = r.required<double>("start");
    c.title = r.required<std::string>("title");
    return c;
}

Json JsonCodec<PublishingInfo>::encode(const PublishingInfo& p) {
    return JsonWriter().set("title", p.title).set("summary", p.summary).set("thumbnailTime", p.thumbnailTime).take();
}

PublishingInfo JsonCodec<PublishingInfo>::decode(const Json& json) {
    JsonReader r(json, "The publishing info");
    PublishingInfo p;
    p.title = r.value<std::string>("title", "");
    p.summary = r.value<std::string>("summary", "");
    p.thumbnailTime = r.value<std::optional<double>>("thumbnailTime", std::nullopt);
    return p;
}

}  // namespace qm
