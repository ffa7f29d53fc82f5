#pragma once
// The AI service's zoom plan of a recording, as the core reads and writes it, and the
// sanitizer that turns any plan, however careless, into zoom segments that fit the
// recording. Times are source seconds.
#include <optional>
#include <string>
#include <vector>

#include "core/model/closed_range.hpp"
#include "core/package/cursor_log.hpp"
#include "core/model/json_coding.hpp"
#include "core/model/segments.hpp"

namespace qm {

struct AIZoomSuggestion {
    double start = 0;
    double end = 0;
    double level = 2.0;
    double x = 0.5;  // focus, 0 (left) to 1 (right)
    double y = 0.5;  // focus, 0 (top) to 1 (bottom)
    bool followCursor = false;
    std::string reason;

    friend bool operator==(const AIZoomSuggestion&, const AIZoomSuggestion&) = default;
};

struct AIZoomPlan {
    std::vector<AIZoomSuggestion> zooms;
    std::optional<std::string> summary;

    friend bool operator==(const AIZoomPlan&, const AIZoomPlan&) = default;
};

struct AIZoomSanitizer {
    static constexpr ClosedRange levelRange{1.2, 3.5};
    static constexpr double minDuration = 1;
    static constexpr double maxDuration = 30;
    // A suggestion left shorter than this after repair is dropped.
    static constexpr double shortestKept = 0.8;
    // A note keeps at most this many characters of the reason.
    static constexpr std::size_t noteLength = 140;

    // Zoom segments of origin `ai`, sorted by start, each starting at or after the end of
    // the one before. Every click counts, whatever its button. Never fails.
    static std::vector<ZoomSegment> segments(const AIZoomPlan& plan, double duration,
                                             const std::vector<ClickEvent>& clicks);
};

// "start" and "end" are required numbers; the other keys fall back one by one.
// "follow_cursor" holds followCursor.
template <>
struct JsonCodec<AIZoomSuggestion> {
    static Json encode(const AIZoomSuggestion& v);
    static AIZoomSuggestion decode(const Json& j);
};

// "zooms" is required and every suggestion must read; "summary" is absent when missing or
// null, and a summary that is not a string fails the plan.
template <>
struct JsonCodec<AIZoomPlan> {
    static Json encode(const AIZoomPlan& v);
    static AIZoomPlan decode(const Json& j);
};

}  // namespace qm
