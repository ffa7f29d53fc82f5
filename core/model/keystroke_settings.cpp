#include "core/model/keystroke_settings.hpp"

#include <vector>

namespace qm {

Json JsonCodec<KeystrokeSettings>::encode(const KeystrokeSettings& v) {
    return JsonWriter()
        .set("enabled", v.enabled)
        .set("size", v.size)
        .set("showSingleKeys", v.showSingleKeys)
        .set("showTimeline", v.showTimeline)
        .set("disabledEventIDs", std::vector<std::int64_t>(v.disabledEventIDs.begin(), v.disabledEventIDs.end()))
        .set("disabledCombos", std::vector<std::string>(v.disabledCombos.begin(), v.disabledCombos.end()))
        .take();
}

KeystrokeSettings JsonCodec<KeystrokeSettings>::decode(const Json& j) {
    JsonReader r(j, "The keystroke settings");
    const KeystrokeSettings d;
    KeystrokeSettings v;
    v.enabled = r.value("enabled", d.enabled);
    v.size = r.value("size", d.size);
    v.showSingleKeys = r.value("showSingleKeys", d.showSingleKeys);
    v.showTimeline = r.value("showTimeline", d.showTimeline);
    const auto ids = r.value<std::vector<std::int64_t>>("disabledEventIDs", {});
    v.disabledEventIDs = {ids.begin(), ids.end()};
    const auto combos = r.value<std::vector<std::string>>("disabledCombos", {});
    v.disabledCombos = {combos.begin(), combos.end()};
    return v;
}

}  // namespace qm
