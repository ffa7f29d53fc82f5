#pragma once
// The shared JSON encoder and decoder of every stored file, and the shared decoding rule.
//
// Each stored type T gets a specialisation of JsonCodec<T> with
//     static Json encode(const T&);
//     static T decode(const Json&);        // throws DecodeError
// Object types read their keys through JsonReader, which applies the lenient rule
// (value: missing, null or unreadable gives the default) or the strict one (required).
// Enumerations get their stored strings from EnumStrings<E> and then code themselves.
//
// Text form: objects with sorted keys, two-space indentation, no null ever written,
// integer fields as integers, dates as YYYY-MM-DDTHH:MM:SSZ; a non-finite number
// anywhere makes encoding fail.
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/model/uuid.hpp"

namespace qm {

using Json = nlohmann::json;
using Date = std::chrono::system_clock::time_point;

}  // namespace qm

// The JSON value and its text writer are compiled once, in the core library, rather than again
// in every file that stores or reads something (most of the core's headers, and their tests,
// include this one).
extern template class nlohmann::basic_json<>;
extern template class nlohmann::detail::serializer<qm::Json>;

namespace qm {

struct DecodeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
struct EncodeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

template <class T>
struct JsonCodec;

template <class T>
Json encodeJson(const T& value) {
    return JsonCodec<T>::encode(value);
}
template <class T>
T decodeJson(const Json& json) {
    return JsonCodec<T>::decode(json);
}

// ---- Text form ---------------------------------------------------------------------------

// Pretty-printed text with sorted keys; throws EncodeError naming the first non-finite number.
std::string encodeJsonText(const Json& json);

// The deepest arrays and objects may nest in any JSON text the program reads: stored files
// nest a few levels; a deeper text is damage or an attack, and would cost time and memory out
// of all proportion to parse and to write again.
inline constexpr int maxJsonNesting = 128;
// How deeply the arrays and objects of a text nest (strings skipped); stops counting once past
// `limit`.
int jsonNestingDepth(std::string_view text, int limit = maxJsonNesting);

// Parses text; throws DecodeError, in the program's own words, for text that nests deeper
// than maxJsonNesting, malformed text (with the parser's position) and a number too large for
// a 64-bit float. `what` names the text in the message ("the file", "the answer").
Json parseJsonText(std::string_view text, std::string_view what = "the file");

template <class T>
std::string encodeToText(const T& value) {
    return encodeJsonText(encodeJson(value));
}
template <class T>
T decodeFromText(std::string_view text) {
    return decodeJson<T>(parseJsonText(text));
}

// ---- Dates -------------------------------------------------------------------------------

// "YYYY-MM-DDTHH:MM:SSZ" in UTC, whole seconds (fractions are dropped).
std::string formatISO8601(Date date);
// Accepts "Z" or a "+hh:mm"/"-hh:mm" offset; rejects fractions of a second.
std::optional<Date> parseISO8601(std::string_view text);

// ---- Enumerations ------------------------------------------------------------------------

// Specialise with: static constexpr std::array<std::pair<E, std::string_view>, N> names{...};
template <class E>
struct EnumStrings;

template <class E>
concept StoredEnum = std::is_enum_v<E> && requires { EnumStrings<E>::names; };

template <StoredEnum E>
constexpr std::string_view toString(E value) {
    for (const auto& [e, name] : EnumStrings<E>::names)
        if (e == value) return name;
    return {};
}

template <StoredEnum E>
constexpr std::optional<E> fromString(std::string_view text) {
    for (const auto& [e, name] : EnumStrings<E>::names)
        if (name == text) return e;
    return std::nullopt;
}

template <StoredEnum E>
constexpr auto allCases() {
    std::array<E, EnumStrings<E>::names.size()> cases{};
    for (std::size_t i = 0; i < cases.size(); ++i) cases[i] = EnumStrings<E>::names[i].first;
    return cases;
}

// ---- Fallback report ---------------------------------------------------------------------

// While a DecodeReportScope is alive on a thread, every value that was present but fell
// back to its default, and every object key a reader did not know, is recorded by its
// path ("zooms", "look.cursor.size", "unknownKey"). Lets a loader keep the original file
// before a save would overwrite what it could not read.
struct DecodeReport {
    std::vector<std::string> fallbacks;    // present but unreadable, replaced by a default
    std::vector<std::string> unknownKeys;  // ignored and dropped on the next save
    bool empty() const { return fallbacks.empty() && unknownKeys.empty(); }
};

class DecodeReportScope {
public:
    explicit DecodeReportScope(DecodeReport& report);
    ~DecodeReportScope();
    DecodeReportScope(const DecodeReportScope&) = delete;
    DecodeReportScope& operator=(const DecodeReportScope&) = delete;

private:
    DecodeReport* previous_;
};

namespace detail {
class DecodePathGuard {
public:
    explicit DecodePathGuard(std::string segment);
    ~DecodePathGuard();
    DecodePathGuard(const DecodePathGuard&) = delete;
    DecodePathGuard& operator=(const DecodePathGuard&) = delete;
};
void noteFallback(std::string_view key);
}  // namespace detail

// ---- Object reading ----------------------------------------------------------------------

class JsonReader {
public:
    // Throws DecodeError when json is not an object. `what` names the type in messages.
    JsonReader(const Json& json, std::string_view what);
    ~JsonReader();
    JsonReader(const JsonReader&) = delete;
    JsonReader& operator=(const JsonReader&) = delete;

    // True when the key is present and not null.
    bool has(std::string_view key);

    // The shared decoding rule: missing, null or unreadable yields the default.
    template <class T>
    T value(std::string_view key, T fallback) {
        const Json* v = find(key);
        if (v == nullptr || v->is_null()) return fallback;
        detail::DecodePathGuard guard{std::string(key)};
        try {
            return JsonCodec<T>::decode(*v);
        } catch (const std::exception&) {
            detail::noteFallback("");
            return fallback;
        }
    }

    // The identifier form of the rule: a fresh random identifier when unusable.
    Uuid idValue(std::string_view key = "id") { return value<Uuid>(key, Uuid::random()); }

    // A key without which the value cannot be read.
    template <class T>
    T required(std::string_view key) {
        const Json* v = find(key);
        if (v == nullptr || v->is_null()) throw DecodeError(missingMessage(key));
        detail::DecodePathGuard guard{std::string(key)};
        try {
            return JsonCodec<T>::decode(*v);
        } catch (const std::exception& e) {
            throw DecodeError(invalidMessage(key, e.what()));
        }
    }

    // Absent when missing or null; a present value of the wrong type fails.
    template <class T>
    std::optional<T> optional(std::string_view key) {
        const Json* v = find(key);
        if (v == nullptr || v->is_null()) return std::nullopt;
        detail::DecodePathGuard guard{std::string(key)};
        try {
            return JsonCodec<T>::decode(*v);
        } catch (const std::exception& e) {
            throw DecodeError(invalidMessage(key, e.what()));
        }
    }

    const Json& json() const { return json_; }

private:
    const Json* find(std::string_view key);
    std::string missingMessage(std::string_view key) const;
    std::string invalidMessage(std::string_view key, std::string_view why) const;

    const Json& json_;
    std::string what_;
    std::vector<std::string> seen_;
    int exceptionsAtStart_;
};

// ---- Object writing ----------------------------------------------------------------------

class JsonWriter {
public:
    template <class T>
    JsonWriter& set(std::string_view key, const T& value) {
        object_[std::string(key)] = JsonCodec<T>::encode(value);
        return *this;
    }
    // An absent value is left out: no writer ever writes null.
    template <class T>
    JsonWriter& set(std::string_view key, const std::optional<T>& value) {
        if (value) object_[std::string(key)] = JsonCodec<T>::encode(*value);
        return *this;
    }
    Json take() { return std::move(object_); }

private:
    Json object_ = Json::object();
};

// ---- Codecs of the basic types -------------------------------------------------------------

template <>
struct JsonCodec<bool> {
    static Json encode(bool v) { return v; }
    static bool decode(const Json& j) {
        if (!j.is_boolean()) throw DecodeError("expected true or false");
        return j.get<bool>();
    }
};

template <>
struct JsonCodec<double> {
    static Json encode(double v) { return v; }
    static double decode(const Json& j) {
        if (!j.is_number()) throw DecodeError("expected a number");
        return j.get<double>();
    }
};

template <>
struct JsonCodec<float> {
    static Json encode(float v) { return static_cast<double>(v); }
    static float decode(const Json& j) { return static_cast<float>(JsonCodec<double>::decode(j)); }
};

namespace detail {
// Integers: JSON integers in range, or whole numbers written with a fraction part.
template <class I>
I decodeInteger(const Json& j) {
    if (j.is_number_unsigned()) {
        auto u = j.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<I>::max())) throw DecodeError("integer out of range");
        return static_cast<I>(u);
    }
    if (j.is_number_integer()) {
        auto s = j.get<std::int64_t>();
        if constexpr (std::is_unsigned_v<I>) {
            if (s < 0) throw DecodeError("integer out of range");
            if (static_cast<std::uint64_t>(s) > std::numeric_limits<I>::max()) throw DecodeError("integer out of range");
        } else {
            if (s < std::numeric_limits<I>::min() || s > std::numeric_limits<I>::max())
                throw DecodeError("integer out of range");
        }
        return static_cast<I>(s);
    }
    if (j.is_number_float()) {
        double d = j.get<double>();
        if (!std::isfinite(d) || std::trunc(d) != d) throw DecodeError("expected an integer");
        if (d < static_cast<double>(std::numeric_limits<I>::min()) ||
            d >= static_cast<double>(std::numeric_limits<I>::max()) + 1.0)
            throw DecodeError("integer out of range");
        return static_cast<I>(d);
    }
    throw DecodeError("expected an integer");
}
}  // namespace detail

template <class I>
    requires(std::is_integral_v<I> && !std::is_same_v<I, bool>)
struct JsonCodec<I> {
    static Json encode(I v) { return v; }
    static I decode(const Json& j) { return detail::decodeInteger<I>(j); }
};

template <>
struct JsonCodec<std::string> {
    static Json encode(const std::string& v) { return v; }
    static std::string decode(const Json& j) {
        if (!j.is_string()) throw DecodeError("expected a string");
        return j.get<std::string>();
    }
};

template <>
struct JsonCodec<Uuid> {
    static Json encode(const Uuid& v) { return v.toString(); }
    static Uuid decode(const Json& j) {
        if (!j.is_string()) throw DecodeError("expected an identifier");
        auto id = Uuid::fromString(j.get_ref<const std::string&>());
        if (!id) throw DecodeError("not a valid identifier");
        return *id;
    }
};

template <>
struct JsonCodec<Date> {
    static Json encode(const Date& v) { return formatISO8601(v); }
    static Date decode(const Json& j) {
        if (!j.is_string()) throw DecodeError("expected a date");
        auto d = parseISO8601(j.get_ref<const std::string&>());
        if (!d) throw DecodeError("not an ISO 8601 date");
        return *d;
    }
};

template <StoredEnum E>
struct JsonCodec<E> {
    static Json encode(E v) { return std::string(toString(v)); }
    static E decode(const Json& j) {
        if (!j.is_string()) throw DecodeError("expected a string");
        auto e = fromString<E>(j.get_ref<const std::string&>());
        if (!e) throw DecodeError("unknown value \"" + j.get<std::string>() + "\"");
        return *e;
    }
};

template <class T>
struct JsonCodec<std::vector<T>> {
    static Json encode(const std::vector<T>& v) {
        Json a = Json::array();
        for (const auto& item : v) a.push_back(JsonCodec<T>::encode(item));
        return a;
    }
    static std::vector<T> decode(const Json& j) {
        if (!j.is_array()) throw DecodeError("expected an array");
        std::vector<T> out;
        out.reserve(j.size());
        for (std::size_t i = 0; i < j.size(); ++i) {
            detail::DecodePathGuard guard{"[" + std::to_string(i) + "]"};
            out.push_back(JsonCodec<T>::decode(j[i]));
        }
        return out;
    }
};

// Optional values are read as their wrapped type (null and missing keys are handled by the
// reader); writers leave absent values out, so encoding an absent one is a programming error.
template <class T>
struct JsonCodec<std::optional<T>> {
    static Json encode(const std::optional<T>& v) {
        if (!v) throw EncodeError("cannot write an absent value");
        return JsonCodec<T>::encode(*v);
    }
    static std::optional<T> decode(const Json& j) {
        if (j.is_null()) return std::nullopt;
        return JsonCodec<T>::decode(j);
    }
};

}  // namespace qm
