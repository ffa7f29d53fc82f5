#pragma once
// Line-per-record JSON files (the key and element logs): one compact JSON object per line,
// each ended by a single line feed. Reading never fails; a line that does not decode is
// skipped on its own, and what was skipped is said once per file through the log hook.
// Every line is bounded as a stored JSON file is: no longer than maxJsonLineBytes and nested
// no deeper than maxJsonNesting, so a damaged log costs little time and memory, line by line.
#include <algorithm>
#include <cstddef>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/json_coding.hpp"
#include "core/package/file_io.hpp"

namespace qm {

// The longest line a log may hold: a record is a few hundred bytes.
inline constexpr std::size_t maxJsonLineBytes = 1u << 20;

// The compact text of `json` followed by a line feed; absent when it holds a number that is
// not finite, a null, or text that is not valid UTF-8.
std::optional<std::string> encodeJsonLine(const Json& json);

// What a read of a log dropped: how many lines, and the first of them (counted from 1) with
// the reason.
struct DroppedJsonLines {
    std::size_t count = 0;
    std::size_t firstLine = 0;
    std::string firstReason;

    void add(std::size_t line, std::string_view reason);
};

// Splits at line feeds, drops empty pieces and hands each piece that parses to `take`, with
// its line number, one at a time in file order; the others are counted in `dropped`.
void forEachJsonLine(std::string_view bytes, const std::function<void(Json&&, std::size_t line)>& take,
                     DroppedJsonLines& dropped);

// Every line that parses, in file order.
std::vector<Json> parseJsonLines(std::string_view bytes);

// Logs one warning naming `source` (a file or "the key log") when lines were dropped.
void reportDroppedJsonLines(std::string_view source, const DroppedJsonLines& dropped);
// Logs that the log at `url` exists and could not be read, unless there is no file there.
void reportUnreadableJsonLines(const std::filesystem::path& url, std::string_view source, std::string_view reason);

// Every line that decodes as a T, sorted by `t` ascending (equal times keep file order); the
// lines dropped are reported under `source`.
template <class T>
std::vector<T> decodeJsonLines(std::string_view bytes, std::string_view source) {
    std::vector<T> out;
    DroppedJsonLines dropped;
    forEachJsonLine(
        bytes,
        [&](Json&& line, std::size_t number) {
            try {
                out.push_back(JsonCodec<T>::decode(line));
            } catch (const std::exception& e) {
                // A damaged line is skipped; the ones around it survive.
                dropped.add(number, e.what());
            }
        },
        dropped);
    reportDroppedJsonLines(source, dropped);
    std::stable_sort(out.begin(), out.end(), [](const T& a, const T& b) { return a.t < b.t; });
    return out;
}

// Reads a whole log and decodes it with `decode` (handed the bytes and the name to report
// under); empty when there is no file, and with a logged warning when there is one that cannot
// be read (too large, not a regular file, out of memory). Never fails.
template <class Decode>
auto loadJsonLines(const std::filesystem::path& url, std::string_view what, const Decode& decode)
    -> decltype(decode(std::string_view(), std::string_view())) {
    const std::string source = what.empty() ? "\"" + url.string() + "\"" : std::string(what) + " \"" + url.string() + "\"";
    try {
        const std::string bytes = readWholeFile(url);
        return decode(bytes, source);
    } catch (const std::exception& e) {
        reportUnreadableJsonLines(url, source, e.what());
        return {};
    }
}

}  // namespace qm
