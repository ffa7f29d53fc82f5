#pragma once
// One stretch of the recording on the output timeline: which source seconds play, how
// fast, how loud and with which cursor options. The clips of a project play end to end in
// list order. Constructors store what they are given; Project::normalize enforces ranges.
#include <string>

#include "core/model/closed_range.hpp"
#include "core/model/geometry.hpp"
#include "core/model/json_coding.hpp"
#include "core/model/uuid.hpp"

namespace qm {

struct Clip {
    static constexpr double minDuration = 0.05;
    static constexpr ClosedRange speedRange{0.25, 16};
    static constexpr ClosedRange volumeRange{0, 2};

    Uuid id = Uuid::random();
    double sourceStart = 0;
    double sourceEnd = 0;  // exclusive
    double speed = 1;
    double volume = 1;
    bool smoothCursor = true;
    bool hideCursor = false;
    bool isTypingSpeedup = false;
    bool directCursor = false;

    double sourceDuration() const { return sourceEnd - sourceStart; }
    double outputDuration() const { return (sourceEnd - sourceStart) / speed; }
    TimeRange sourceRange() const { return {sourceStart, sourceEnd}; }

    // Same speed, volume and cursor flags (exact comparison); identity and times ignored.
    bool hasSamePropertiesAs(const Clip& other) const;

    friend bool operator==(const Clip&, const Clip&) = default;
};

// "sourceStart" and "sourceEnd" are required; every other key falls back to its default.
template <>
struct JsonCodec<Clip> {
    static Json encode(const Clip& clip);
    static Clip decode(const Json& json);
};

}  // namespace qm
