#include "core/package/element_log.hpp"

#include <cmath>
#include <exception>

#include "core/package/file_io.hpp"
#include "core/package/json_lines.hpp"

namespace qm {

std::optional<ElementHit> ElementHit::nearest(double t, const std::vector<ElementHit>& hits, double within) {
    const ElementHit* best = nullptr;
    double bestDistance = 0;
    for (const ElementHit& hit : hits) {
        const double distance = std::abs(hit.t - t);
        if (!(distance <= within)) continue;
        if (best == nullptr || distance < bestDistance) {
            best = &hit;
            bestDistance = distance;
        }
    }
    if (best == nullptr) return std::nullopt;
    return *best;
}

Json JsonCodec<ElementHit>::encode(const ElementHit& v) {
    return JsonWriter().set("t", v.t).set("rect", v.rect).set("role", v.role).set("label", v.label).take();
}

ElementHit JsonCodec<ElementHit>::decode(const Json& j) {
    JsonReader r(j, "A clicked element");
    ElementHit hit;
    hit.t = r.required<double>("t");
    hit.rect = r.required<Rect2>("rect");
    hit.role = r.required<std::string>("role");
    hit.label = r.optional<std::string>("label");
    return hit;
}

namespace ElementLogCodec {

std::optional<std::string> encodeLine(const ElementHit& hit) { return encodeJsonLine(encodeJson(hit)); }

std::vector<ElementHit> decode(std::string_view bytes) { return decodeJsonLines<ElementHit>(bytes, "the clicked-element log"); }

std::vector<ElementHit> load(const std::filesystem::path& url) {
    return loadJsonLines(url, "the clicked-element log", [](std::string_view bytes, std::string_view source) {
        return decodeJsonLines<ElementHit>(bytes, source);
    });
}

}  // namespace ElementLogCodec

}  // namespace qm
