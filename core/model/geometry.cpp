#include "core/model/geometry.hpp"

#include <cctype>
#include <cstdio>
#include <limits>

namespace qm {

Rect2 Rect2::aspectFit(double aspect) const {
    if (width <= 0 || height <= 0 || aspect <= 0) return *this;
    if (width / height > aspect) {
        const double w = aspect * height;
        return {x + (width - w) / 2, y, w, height};
    }
    const double h = width / aspect;
    return {x, y + (height - h) / 2, width, h};
}

Rect2 Rect2::aspectCover(double aspect) const {
    if (width <= 0 || height <= 0 || aspect <= 0) return *this;
    if (width / height > aspect) {
        const double h = width / aspect;
        return {x, y + (height - h) / 2, width, h};
    }
    const double w = aspect * height;
    return {x + (width - w) / 2, y, w, height};
}

std::optional<RGBA> RGBA::fromHex(std::string_view text) {
    auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    if (!text.empty() && text.front() == '#') text.remove_prefix(1);
    if (text.size() != 6 && text.size() != 8) return std::nullopt;
    std::string_view digits = text;
    if (digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : digits) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return std::nullopt;
        value = value * 16 + static_cast<std::uint64_t>(d);
    }
    auto byte = [&](int shift) { return static_cast<double>((value >> shift) & 0xFF) / 255.0; };
    if (text.size() == 6) return RGBA(byte(16), byte(8), byte(0), 1.0);
    return RGBA(byte(24), byte(16), byte(8), byte(0));
}

std::string RGBA::hexString() const {
    // Components far outside 0...1 are clamped to the byte range rather than overflowing.
    auto component = [](double v) {
        const double scaled = v * 255 + 0.5;
        if (!(scaled >= 0)) return 0u;  // negative or NaN
        if (scaled >= 255) return 255u;
        return static_cast<unsigned>(scaled);
    };
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X", component(r), component(g), component(b));
    return buffer;
}

double smoothstep(double x) {
    if (x <= 0) return 0;
    if (x > 1) return 1;
    return x * x * (3 - 2 * x);
}

double smootherstep(double x) {
    if (x <= 0) return 0;
    if (x > 1) return 1;
    return x * x * x * (x * (6 * x - 15) + 10);
}

std::int64_t truncatedInt(double x, std::int64_t fallback) {
    if (!(x > -9223372036854775808.0 && x < 9223372036854775808.0)) return fallback;
    return static_cast<std::int64_t>(x);
}

std::int64_t evenFloor(double x) {
    const std::int64_t n = truncatedInt(x, 2);
    if (n < 3) return 2;
    return n & ~std::int64_t{1};
}

Json JsonCodec<Point2>::encode(const Point2& v) { return {{"x", v.x}, {"y", v.y}}; }
Point2 JsonCodec<Point2>::decode(const Json& j) {
    JsonReader r(j, "A point");
    return {r.required<double>("x"), r.required<double>("y")};
}

Json JsonCodec<Size2>::encode(const Size2& v) { return {{"width", v.width}, {"height", v.height}}; }
Size2 JsonCodec<Size2>::decode(const Json& j) {
    JsonReader r(j, "A size");
    return {r.required<double>("width"), r.required<double>("height")};
}

Json JsonCodec<Rect2>::encode(const Rect2& v) {
    return {{"x", v.x}, {"y", v.y}, {"width", v.width}, {"height", v.height}};
}
Rect2 JsonCodec<Rect2>::decode(const Json& j) {
    JsonReader r(j, "A rectangle");
    const double x = r.required<double>("x");
    const double y = r.required<double>("y");
    const double w = r.required<double>("width");
    const double h = r.required<double>("height");
    return {x, y, w, h};
}

Json JsonCodec<RGBA>::encode(const RGBA& v) { return {{"r", v.r}, {"g", v.g}, {"b", v.b}, {"a", v.a}}; }
RGBA JsonCodec<RGBA>::decode(const Json& j) {
    JsonReader r(j, "A colour");
    const double red = r.required<double>("r");
    const double green = r.required<double>("g");
    const double blue = r.required<double>("b");
    const double alpha = r.required<double>("a");
    return {red, green, blue, alpha};
}

Json JsonCodec<TimeRange>::encode(const TimeRange& v) { return {{"start", v.start}, {"end", v.end}}; }
TimeRange JsonCodec<TimeRange>::decode(const Json& j) {
    JsonReader r(j, "A time range");
    const double start = r.required<double>("start");
    const double end = r.required<double>("end");
    return {start, end};
}

}  // namespace qm
