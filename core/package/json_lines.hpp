#pragma once
// Line-per-record JSON files (the key and element logs): one compact JSON object per line,
// each ended by a single line feed. Reading never fails; a line that does not decode is
// skipped on its own.
#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/json_coding.hpp"

namespace qm {

// The compact text of `json` followed by a line feed; absent when it holds a number that is
// not finite, a null, or text that is not valid UTF-8.
std::optional<std::string> encodeJsonLine(const Json& json);

// Splits at line feeds, drops empty pieces and parses each one; pieces that are not valid
// JSON are skipped. Parsing stops at no error.
std::vector<Json> parseJsonLines(std::string_view bytes);

// Every line that decodes as a T, sorted by `t` ascending (equal times keep file order).
template <class T>
std::vector<T> decodeJsonLines(std::string_view bytes) {
    std::vector<T> out;
    for (const Json& line : parseJsonLines(bytes)) {
        try {
            out.push_back(JsonCodec<T>::decode(line));
        } catch (const std::exception&) {
            // A damaged line is skipped; the ones around it survive.
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const T& a, const T& b) { return a.t < b.t; });
    return out;
}

}  // namespace qm
