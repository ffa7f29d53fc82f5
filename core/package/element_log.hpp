#pragma once
// The interface elements clicked while recording (recording/elements.ndjson): the record,
// its line codec, and the lookup of the element clicked at a moment.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/geometry.hpp"
#include "core/model/json_coding.hpp"

namespace qm {

struct ElementHit {
    double t = 0;                      // source seconds of the click
    Rect2 rect;                        // the element's frame in fractions of the captured area
    std::string role;                  // accessibility role name ("AXButton" ...)
    std::optional<std::string> label;  // a readable name, when the element has one

    // The hit closest in time to `t` with |hit.t - t| <= within; the earliest in the list
    // wins among equally close hits. Absent when none lies within the window.
    static std::optional<ElementHit> nearest(double t, const std::vector<ElementHit>& hits, double within);

    friend bool operator==(const ElementHit&, const ElementHit&) = default;
};

// "t", "rect" and "role" are required; a missing or null "label" is absent.
template <>
struct JsonCodec<ElementHit> {
    static Json encode(const ElementHit& v);
    static ElementHit decode(const Json& j);
};

namespace ElementLogCodec {
// One line of the log, or absent when the hit cannot be written (a number that is not finite).
std::optional<std::string> encodeLine(const ElementHit& hit);
// The hits of a whole file in time order; lines that do not decode are skipped. Never fails.
std::vector<ElementHit> decode(std::string_view bytes);
// The decoded file; empty when it cannot be read.
std::vector<ElementHit> load(const std::filesystem::path& url);
}  // namespace ElementLogCodec

}  // namespace qm
