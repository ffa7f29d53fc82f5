#include "core/model/transcript.hpp"

namespace qm {

Json JsonCodec<TranscriptWord>::encode(const TranscriptWord& w) {
    return JsonWriter()
        .set("id", w.id)
        .set("text", w.text)
        .set("start", w.start)
        .set("end", w.end)
        .set("confidence", w.confidence)
        .set("isDeleted", w.isDeleted)
        .take();
}

TranscriptWord JsonCodec<TranscriptWord>::decode(const Json& json) {
    JsonReader r(json, "A transcript word");
    TranscriptWord w;
    w.id = r.required<Uuid>("id");
    w.text = r.required<std::string>("text");
    w.start = r.required<double>("start");
    w.end = r.required<double>("end");
    w.confidence = r.required<double>("confidence");
    w.isDeleted = r.required<bool>("isDeleted");
    return w;
}

Json JsonCodec<Transcript>::encode(const Transcript& t) {
    return JsonWriter().set("engine", t.engine).set("language", t.language).set("words", t.words).take();
}

Transcript JsonCodec<Transcript>::decode(const Json& json) {
    JsonReader r(json, "The transcript");
    Transcript t;
    t.engine = r.required<std::string>("engine");
    t.language = r.required<std::string>("language");
    t.words = r.required<std::vector<TranscriptWord>>("words");
    return t;
}

}  // namespace qm
