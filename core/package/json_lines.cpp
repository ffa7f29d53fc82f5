#include "core/package/json_lines.hpp"

#include <cmath>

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

std::vector<Json> parseJsonLines(std::string_view bytes) {
    std::vector<Json> out;
    std::size_t begin = 0;
    while (begin < bytes.size()) {
        std::size_t end = bytes.find('\n', begin);
        if (end == std::string_view::npos) end = bytes.size();
        const std::string_view piece = bytes.substr(begin, end - begin);
        begin = end + 1;
        if (piece.empty()) continue;
        Json json = Json::parse(piece.begin(), piece.end(), nullptr, /*allow_exceptions=*/false);
        if (!json.is_discarded()) out.push_back(std::move(json));
    }
    return out;
}

}  // namespace qm
