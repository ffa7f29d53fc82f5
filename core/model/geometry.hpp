#pragma once
// Points, sizes, rectangles, colours and time spans, and the numeric helpers every
// animating or laying-out piece uses. Plain values; nothing here clamps or orders fields.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/model/json_coding.hpp"

namespace qm {

struct Point2 {
    double x = 0;
    double y = 0;

    static const Point2 zero;
    static const Point2 center;

    double distanceTo(const Point2& other) const { return std::hypot(other.x - x, other.y - y); }
    static Point2 lerp(const Point2& a, const Point2& b, double t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    }
    friend bool operator==(const Point2&, const Point2&) = default;
};
inline const Point2 Point2::zero{0, 0};
inline const Point2 Point2::center{0.5, 0.5};

struct Size2 {
    double width = 0;
    double height = 0;

    static const Size2 zero;

    double aspect() const { return height > 0 ? width / height : 1.0; }
    double shortSide() const { return std::min(width, height); }
    double longSide() const { return std::max(width, height); }
    friend bool operator==(const Size2&, const Size2&) = default;
};
inline const Size2 Size2::zero{0, 0};

struct Rect2 {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    static const Rect2 unit;
    static const Rect2 zero;

    Rect2() = default;
    constexpr Rect2(double x_, double y_, double w_, double h_) : x(x_), y(y_), width(w_), height(h_) {}
    Rect2(const Point2& origin, const Size2& size) : x(origin.x), y(origin.y), width(size.width), height(size.height) {}

    Point2 origin() const { return {x, y}; }
    Size2 size() const { return {width, height}; }
    double minX() const { return x; }
    double minY() const { return y; }
    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    double midX() const { return x + width * 0.5; }
    double midY() const { return y + height * 0.5; }
    Point2 center() const { return {midX(), midY()}; }

    // Closed on all four sides.
    bool contains(const Point2& p) const { return minX() <= p.x && p.x <= maxX() && minY() <= p.y && p.y <= maxY(); }
    // Strict: rectangles that only share an edge do not intersect.
    bool intersects(const Rect2& o) const { return o.x < maxX() && x < o.maxX() && o.y < maxY() && y < o.maxY(); }
    Rect2 insetBy(double dx, double dy) const {
        return {x + dx, y + dy, std::max(0.0, width - 2 * dx), std::max(0.0, height - 2 * dy)};
    }
    Rect2 offsetBy(double dx, double dy) const { return {x + dx, y + dy, width, height}; }
    static Rect2 lerp(const Rect2& a, const Rect2& b, double t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.width + (b.width - a.width) * t,
                a.height + (b.height - a.height) * t};
    }
    // The largest rectangle of the wanted aspect (width/height) inside this one, centred.
    Rect2 aspectFit(double aspect) const;
    // The smallest rectangle of the wanted aspect covering this one, centred on it.
    Rect2 aspectCover(double aspect) const;

    friend bool operator==(const Rect2&, const Rect2&) = default;
};
inline const Rect2 Rect2::unit{0, 0, 1, 1};
inline const Rect2 Rect2::zero{0, 0, 0, 0};

struct RGBA {
    double r = 0;
    double g = 0;
    double b = 0;
    double a = 0;

    static const RGBA white;
    static const RGBA black;

    RGBA() = default;
    constexpr RGBA(double r_, double g_, double b_, double a_) : r(r_), g(g_), b(b_), a(a_) {}

    // "#RRGGBB" or "#RRGGBBAA" (the "#" optional, white space trimmed); absent otherwise.
    static std::optional<RGBA> fromHex(std::string_view text);
    // "#RRGGBB", opacity not written.
    std::string hexString() const;

    friend bool operator==(const RGBA&, const RGBA&) = default;
};
inline const RGBA RGBA::white{1, 1, 1, 1};
inline const RGBA RGBA::black{0, 0, 0, 1};

struct TimeRange {
    double start = 0;
    double end = 0;

    double duration() const { return end - start; }
    // Half-open: the end itself is outside.
    bool contains(double t) const { return start <= t && t < end; }
    // Strict: ranges that only touch do not overlap.
    bool overlaps(const TimeRange& o) const { return start < o.end && o.start < end; }
    friend bool operator==(const TimeRange&, const TimeRange&) = default;
};

// ---- Numeric helpers ---------------------------------------------------------------------

// min(max(value, lower), upper): when lower > upper the upper bound wins.
template <class T>
constexpr T clamp(T value, T lower, T upper) {
    return std::min(std::max(value, lower), upper);
}
constexpr double lerp(double a, double b, double t) { return a + (b - a) * t; }
constexpr float lerp(float a, float b, float t) { return a + (b - a) * t; }
double smoothstep(double x);
double smootherstep(double x);
// x truncated toward zero, at least 2, lowest bit cleared. Non-finite or out-of-range
// input gives 2 rather than undefined behaviour.
std::int64_t evenFloor(double x);

// A double converted to a 64-bit integer by truncation, or `fallback` when it is NaN or
// does not fit. Every float-to-integer conversion of untrusted values goes through here.
std::int64_t truncatedInt(double x, std::int64_t fallback = 0);

// ---- JSON --------------------------------------------------------------------------------

template <>
struct JsonCodec<Point2> {
    static Json encode(const Point2& v);
    static Point2 decode(const Json& j);
};
template <>
struct JsonCodec<Size2> {
    static Json encode(const Size2& v);
    static Size2 decode(const Json& j);
};
template <>
struct JsonCodec<Rect2> {
    static Json encode(const Rect2& v);
    static Rect2 decode(const Json& j);
};
template <>
struct JsonCodec<RGBA> {
    static Json encode(const RGBA& v);
    static RGBA decode(const Json& j);
};
template <>
struct JsonCodec<TimeRange> {
    static Json encode(const TimeRange& v);
    static TimeRange decode(const Json& j);
};

}  // namespace qm

namespace qm::detail {
inline std::size_t hashCombine(std::size_t seed, double v) {
    // +0 and -0 are equal, so they must hash alike.
    const double normalized = v == 0 ? 0.0 : v;
    return seed ^ (std::hash<double>{}(normalized) + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2));
}
}  // namespace qm::detail

template <>
struct std::hash<qm::Point2> {
    std::size_t operator()(const qm::Point2& p) const noexcept {
        return qm::detail::hashCombine(qm::detail::hashCombine(0, p.x), p.y);
    }
};
template <>
struct std::hash<qm::Size2> {
    std::size_t operator()(const qm::Size2& s) const noexcept {
        return qm::detail::hashCombine(qm::detail::hashCombine(0, s.width), s.height);
    }
};
template <>
struct std::hash<qm::Rect2> {
    std::size_t operator()(const qm::Rect2& r) const noexcept {
        std::size_t h = 0;
        for (double v : {r.x, r.y, r.width, r.height}) h = qm::detail::hashCombine(h, v);
        return h;
    }
};
template <>
struct std::hash<qm::RGBA> {
    std::size_t operator()(const qm::RGBA& c) const noexcept {
        std::size_t h = 0;
        for (double v : {c.r, c.g, c.b, c.a}) h = qm::detail::hashCombine(h, v);
        return h;
    }
};
template <>
struct std::hash<qm::TimeRange> {
    std::size_t operator()(const qm::TimeRange& t) const noexcept {
        return qm::detail::hashCombine(qm::detail::hashCombine(0, t.start), t.end);
    }
};
