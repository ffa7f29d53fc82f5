#include "core/model/json_coding.hpp"

#include <algorithm>
#include <cstdio>

template class nlohmann::basic_json<>;
template class nlohmann::detail::serializer<qm::Json>;

namespace qm {
namespace {

thread_local DecodeReport* tlsReport = nullptr;
thread_local std::vector<std::string> tlsPath;

std::string joinedPath(std::string_view leaf) {
    std::string out;
    auto append = [&out](std::string_view segment) {
        if (segment.empty()) return;
        if (!out.empty() && segment.front() != '[') out += '.';
        out += segment;
    };
    for (const auto& s : tlsPath) append(s);
    append(leaf);
    return out;
}

void checkFinite(const Json& json, std::string& path) {
    switch (json.type()) {
        case Json::value_t::number_float:
            if (!std::isfinite(json.get<double>()))
                throw EncodeError("cannot write a number that is not finite" +
                                  (path.empty() ? std::string() : " (at \"" + path + "\")"));
            break;
        case Json::value_t::object:
            for (auto it = json.begin(); it != json.end(); ++it) {
                const auto size = path.size();
                if (!path.empty()) path += '.';
                path += it.key();
                checkFinite(it.value(), path);
                path.resize(size);
            }
            break;
        case Json::value_t::array:
            for (std::size_t i = 0; i < json.size(); ++i) {
                const auto size = path.size();
                path += "[" + std::to_string(i) + "]";
                checkFinite(json[i], path);
                path.resize(size);
            }
            break;
        case Json::value_t::null:
            throw EncodeError("cannot write null" + (path.empty() ? std::string() : " (at \"" + path + "\")"));
        default:
            break;
    }
}

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

bool readDigits(std::string_view text, std::size_t pos, std::size_t count, int& out) {
    if (pos + count > text.size()) return false;
    int v = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = text[pos + i];
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    out = v;
    return true;
}

}  // namespace

std::string encodeJsonText(const Json& json) {
    std::string path;
    checkFinite(json, path);
    return json.dump(2);
}

int jsonNestingDepth(std::string_view text, int limit) {
    int depth = 0, deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            deepest = std::max(deepest, ++depth);
            if (deepest > limit) return deepest;
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return deepest;
}

namespace {

// The parser's message as a person reads it: without the library's "[json.exception.…]"
// prefix and, for malformed text, only where it went wrong ("parse error at line 3, column 7").
std::string jsonErrorText(const Json::exception& e) {
    std::string text = e.what();
    if (text.starts_with("[json.exception.")) {
        if (const auto close = text.find("] "); close != std::string::npos) text.erase(0, close + 2);
    }
    if (dynamic_cast<const Json::parse_error*>(&e) != nullptr) {
        if (const auto detail = text.find(": "); detail != std::string::npos) text.erase(detail);
    }
    return text;
}

// The number the parser could not hold, as the text wrote it ("1e309"); the library quotes it.
std::string tooLargeNumber(const Json::out_of_range& e) {
    const std::string text = e.what();
    const auto open = text.find('\'');
    const auto close = open == std::string::npos ? std::string::npos : text.find('\'', open + 1);
    if (close == std::string::npos) return {};
    return text.substr(open + 1, std::min<std::size_t>(close - open - 1, 40));
}

}  // namespace

Json parseJsonText(std::string_view text, std::string_view what) {
    const std::string name(what);
    if (jsonNestingDepth(text, maxJsonNesting) > maxJsonNesting) {
        throw DecodeError(name + " nests more than " + std::to_string(maxJsonNesting) + " levels deep");
    }
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::out_of_range& e) {
        // A number beyond the largest 64-bit float (1e309) cannot be held, whatever it means.
        const std::string number = tooLargeNumber(e);
        throw DecodeError(name + " holds a number too large to use" + (number.empty() ? "" : " (" + number + ")"));
    } catch (const Json::exception& e) {
        throw DecodeError(name + " is not valid JSON (" + jsonErrorText(e) + ")");
    }
}

std::string formatISO8601(Date date) {
    using namespace std::chrono;
    const auto secs = floor<seconds>(date);
    const auto days = floor<std::chrono::days>(secs);
    const year_month_day ymd{days};
    const hh_mm_ss<seconds> hms{secs - days};
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                  static_cast<int>(hms.seconds().count()));
    return buffer;
}

std::optional<Date> parseISO8601(std::string_view text) {
    int year, month, day, hour, minute, second;
    if (text.size() < 20) return std::nullopt;
    if (!readDigits(text, 0, 4, year) || text[4] != '-' || !readDigits(text, 5, 2, month) || text[7] != '-' ||
        !readDigits(text, 8, 2, day) || text[10] != 'T' || !readDigits(text, 11, 2, hour) || text[13] != ':' ||
        !readDigits(text, 14, 2, minute) || text[16] != ':' || !readDigits(text, 17, 2, second))
        return std::nullopt;
    std::int64_t offset = 0;
    std::string_view zone = text.substr(19);
    if (zone == "Z") {
        offset = 0;
    } else if (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && zone[3] == ':') {
        int oh, om;
        if (!readDigits(zone, 1, 2, oh) || !readDigits(zone, 4, 2, om) || oh > 23 || om > 59) return std::nullopt;
        offset = (oh * 3600 + om * 60) * (zone[0] == '-' ? -1 : 1);
    } else {
        return std::nullopt;
    }
    if (month < 1 || month > 12 || hour > 23 || minute > 59 || second > 60) return std::nullopt;
    const std::chrono::year_month_day ymd{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                                          std::chrono::day{static_cast<unsigned>(day)}};
    if (!ymd.ok()) return std::nullopt;
    const std::int64_t days = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    const std::int64_t total = days * 86400 + hour * 3600 + minute * 60 + second - offset;
    // Date counts nanoseconds in 64 bits (about the years 1678 to 2261); outside that the
    // conversion would overflow.
    constexpr auto limit = std::chrono::duration_cast<std::chrono::seconds>(Date::duration::max()).count();
    if (total >= limit || total <= -limit) return std::nullopt;
    return Date{std::chrono::seconds{total}};
}

DecodeReportScope::DecodeReportScope(DecodeReport& report) : previous_(tlsReport) { tlsReport = &report; }
DecodeReportScope::~DecodeReportScope() { tlsReport = previous_; }

namespace detail {

DecodePathGuard::DecodePathGuard(std::string segment) { tlsPath.push_back(std::move(segment)); }
DecodePathGuard::~DecodePathGuard() { tlsPath.pop_back(); }

void noteFallback(std::string_view key) {
    if (tlsReport) tlsReport->fallbacks.push_back(joinedPath(key));
}

}  // namespace detail

JsonReader::JsonReader(const Json& json, std::string_view what)
    : json_(json), what_(what), exceptionsAtStart_(std::uncaught_exceptions()) {
    if (!json_.is_object()) throw DecodeError(what_ + " is not a JSON object");
}

JsonReader::~JsonReader() {
    // Keys nobody asked for are dropped by the next save; say so while a report is listening.
    if (tlsReport == nullptr || std::uncaught_exceptions() > exceptionsAtStart_) return;
    for (auto it = json_.begin(); it != json_.end(); ++it) {
        if (std::find(seen_.begin(), seen_.end(), it.key()) == seen_.end())
            tlsReport->unknownKeys.push_back(joinedPath(it.key()));
    }
}

bool JsonReader::has(std::string_view key) {
    const Json* v = find(key);
    return v != nullptr && !v->is_null();
}

const Json* JsonReader::find(std::string_view key) {
    std::string k(key);
    if (std::find(seen_.begin(), seen_.end(), k) == seen_.end()) seen_.push_back(k);
    auto it = json_.find(k);
    return it == json_.end() ? nullptr : &*it;
}

std::string JsonReader::missingMessage(std::string_view key) const {
    return what_ + " has no \"" + std::string(key) + "\"";
}

std::string JsonReader::invalidMessage(std::string_view key, std::string_view why) const {
    return what_ + " has an unreadable \"" + std::string(key) + "\": " + std::string(why);
}

}  // namespace qm
