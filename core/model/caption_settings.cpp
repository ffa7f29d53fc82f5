#include "core/model/caption_settings.hpp"

namespace qm {

Json JsonCodec<CaptionSettings>::encode(const CaptionSettings& v) {
    return JsonWriter()
        .set("enabled", v.enabled)
        .set("size", v.size)
        .set("style", v.style)
        .set("position", v.position)
        .set("maxWordsPerLine", v.maxWordsPerLine)
        .set("languageCode", v.languageCode)
        .set("hints", v.hints)
        .take();
}

CaptionSettings JsonCodec<CaptionSettings>::decode(const Json& j) {
    JsonReader r(j, "The caption settings");
    const CaptionSettings d;
    CaptionSettings v;
    v.enabled = r.value("enabled", d.enabled);
    v.size = r.value("size", d.size);
    v.style = r.value("style", d.style);
    v.position = r.value("position", d.position);
    v.maxWordsPerLine = r.value("maxWordsPerLine", d.maxWordsPerLine);
    v.languageCode = r.value("languageCode", d.languageCode);
    v.hints = r.value("hints", d.hints);
    return v;
}

}  // namespace qm
