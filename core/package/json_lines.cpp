#include "core/package/json_lines.hpp"

#include <cmath>

#include "core/model/log.hpp"

namespace qm {
namespace {

bool writable(const Json& json) {
    switch (json.type()) {
        case Json::value_t::null: return false;
        case Json::value_t::number_float: return std::isfinite(json.get<double>());
        case Json::value_t::array:
        case Json::value_t::object:
            for (const auto& item : json)
                if (!writable(item)) return false;
            return true;
        default: return true;
    }
}

}  // namespace

std::optional<std::string> encodeJsonLine(const Json& json) {
    if (!writable(json)) return std::nullopt;
    try {
        std::string line = json.dump();
        line += '\n';
        return line;
    } catch (const Json::exception&) {
        return std::nullopt;  // text that is not valid UTF-8
    }
}

void DroppedJsonLines::add(std::size_t line, std::string_view reason) {
    if (count++ == 0) {
        firstLine = line;
        firstReason = reason;
    }
}

void forEachJsonLine(std::string_view bytes, const std::function<void(Json&&, std::size_t line)>& take,
                     DroppedJsonLines& dropped) {
    std::size_t begin = 0;
    std::size_t number = 0;
    while (begin < bytes.size()) {
        std::size_t end = bytes.find('\n', begin);
        if (end == std::string_view::npos) end = bytes.size();
        const std::string_view piece = bytes.substr(begin, end - begin);
        begin = end + 1;
        ++number;
        if (piece.empty()) continue;
        // Checked before parsing: the parser's cost grows with the nesting and the length.
        if (piece.size() > maxJsonLineBytes) {
            dropped.add(number, "the line is longer than " + std::to_string(maxJsonLineBytes >> 20) + " MB");
            continue;
        }
        if (jsonNestingDepth(piece) > maxJsonNesting) {
            dropped.add(number, "the line nests more than " + std::to_string(maxJsonNesting) + " levels deep");
            continue;
        }
        Json json = Json::parse(piece.begin(), piece.end(), nullptr, /*allow_exceptions=*/false);
        if (json.is_discarded()) {
            dropped.add(number, "the line is not valid JSON");
            continue;
        }
        take(std::move(json), number);
    }
}

std::vector<Json> parseJsonLines(std::string_view bytes) {
    std::vector<Json> out;
    DroppedJsonLines dropped;
    forEachJsonLine(bytes, [&](Json&& json, std::size_t) { out.push_back(std::move(json)); }, dropped);
    return out;
}

void reportDroppedJsonLines(std::string_view source, const DroppedJsonLines& dropped) {
    if (dropped.count == 0) return;
    const std::string lines = dropped.count == 1 ? "1 damaged line" : std::to_string(dropped.count) + " damaged lines";
    logWarning("package", "Skipped " + lines + " of " + std::string(source) + "; the first, line " +
                              std::to_string(dropped.firstLine) + ": " + dropped.firstReason + ".");
}

void reportUnreadableJsonLines(const std::filesystem::path& url, std::string_view source, std::string_view reason) {
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::symlink_status(url, error))) return;  // nothing was recorded
    logWarning("package", "Left out " + std::string(source) + ", which could not be read: " + std::string(reason));
}

}  // namespace qm
