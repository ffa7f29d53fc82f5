#pragma once
// Stretches of a recording in which nothing happens: the pointer rests, no key or button
// is pressed, nobody speaks and the picture stays still. Detection runs on a grid of time
// cells in source seconds and keeps a margin of each idle stretch, so that cutting or
// speeding one up does not clip the end of one action or the start of the next.
#include <vector>

#include "core/package/cursor_log.hpp"
#include "core/model/geometry.hpp"
#include "core/package/key_log.hpp"

namespace qm {

// What tightening does with idle ranges: play them at a speed, or cut them out.
struct TightenMode {
    enum class Kind { speedUp, cut };

    Kind kind = Kind::cut;
    double speed = 1;  // only meaningful for speedUp

    static TightenMode speedUp(double speed) { return {Kind::speedUp, speed}; }
    static TightenMode cut() { return {Kind::cut, 1}; }

    // Same case and, for speedUp, equal speeds (NaN unequal).
    friend bool operator==(const TightenMode& a, const TightenMode& b) {
        if (a.kind != b.kind) return false;
        return a.kind == Kind::cut || a.speed == b.speed;
    }
};

struct DeadTimeDetector {
    struct Input {
        double duration = 0;                  // source seconds
        std::vector<CursorEvent> cursorEvents{};
        std::vector<KeyEvent> keyEvents{};
        std::vector<TimeRange> speech{};        // stretches with speech
        std::vector<TimeRange> screenActivity{};  // stretches in which the picture changes
    };

    // Smallest pointer movement per move event that counts, in fractions of the captured area.
    static constexpr double minMovement = 0.002;
    // Activity lasts this long after a counted move.
    static constexpr double afterMove = 0.15;
    // Activity around a button, scroll or key press.
    static constexpr double beforePress = 0.2;
    static constexpr double afterPress = 0.4;

    // Idle ranges in source seconds, in time order, not overlapping: every idle stretch of
    // at least `minimum` seconds, shrunk by keep/2 at each end. A range may come out
    // reversed when keep exceeds minimum. Empty for a duration of 0 or less, and for a cell
    // length, duration or cell count that the grid cannot represent.
    static std::vector<TimeRange> idleRanges(const Input& input, double minimum, double keep, double resolution);
};

}  // namespace qm
