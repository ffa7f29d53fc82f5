#pragma once
// A timed annotation over the recording: a numbered step badge, a text label, a box or an
// arrow. One item of the callout track, in source seconds like every segment.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/model/geometry.hpp"
#include "core/model/json_coding.hpp"
#include "core/model/timed_segment.hpp"
#include "core/model/uuid.hpp"

namespace qm {

enum class CalloutKind { badge, label, box, arrow };

// "Step badge", "Label", "Box", "Arrow".
std::string_view title(CalloutKind kind);

struct CalloutSegment {
    using Kind = CalloutKind;

    Uuid id = Uuid::random();
    double start = 0;
    double end = 0;
    Kind kind = Kind::badge;
    std::int64_t number = 1;  // the step a badge shows
    std::string text{};
    Point2 point = Point2::center;     // where the callout points, picture fractions
    Rect2 rect{0.4, 0.4, 0.2, 0.12};  // the box, picture fractions
    std::optional<RGBA> color{};       // absent: the renderer chooses
    bool isEnabled = true;

    TimeRange range() const { return {start, end}; }
    friend bool operator==(const CalloutSegment&, const CalloutSegment&) = default;
};

static_assert(TimedSegment<CalloutSegment>);

template <>
struct EnumStrings<CalloutKind> {
    static constexpr std::array<std::pair<CalloutKind, std::string_view>, 4> names{{
        {CalloutKind::badge, "badge"},
        {CalloutKind::label, "label"},
        {CalloutKind::box, "box"},
        {CalloutKind::arrow, "arrow"},
    }};
};

// "start" and "end" required; every other key falls back to its default.
template <>
struct JsonCodec<CalloutSegment> {
    static Json encode(const CalloutSegment& callout);
    static CalloutSegment decode(const Json& json);
};

}  // namespace qm
