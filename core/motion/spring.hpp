#pragma once
// The damped unit-mass spring that drives every moving quantity of the finished video, its
// one integration step, and the constants of the user's animation styles.
#include <bit>
#include <cstdint>
#include <optional>

#include "core/model/animation_settings.hpp"

namespace qm {

struct SpringParameters {
    double stiffness = 0;  // acceleration per unit of distance from the target (1/s²)
    double damping = 0;    // acceleration per unit of velocity (1/s)

    // The camera spring of a screen style.
    static SpringParameters screen(ScreenAnimationStyle style);
    // The cursor spring of a cursor style; absent for `none` (the cursor is not smoothed).
    static std::optional<SpringParameters> cursor(CursorAnimationStyle style);

    friend bool operator==(const SpringParameters&, const SpringParameters&) = default;
};

// How many seconds ahead of the current time the cursor aims for a style.
double lookAhead(CursorAnimationStyle style);

struct Spring {
    double x = 0;  // position
    double v = 0;  // velocity per second

    Spring() = default;
    explicit Spring(double x_) : x(x_) {}

    // One semi-implicit Euler step toward target: the new velocity moves the position in
    // the same step. Nothing is clamped and nothing is sub-stepped.
    void step(double target, const SpringParameters& p, double dt) {
        const double a = -p.stiffness * (x - target) - p.damping * v;
        v = v + a * dt;
        x = x + v * dt;
    }

    // Whether step(target, …) would leave the spring exactly as it is, bit for bit, given the
    // non-negative finite parameters and step lengths of every style: at rest on the target.
    // (At rest on −0, a step makes the position +0.)
    bool restsOn(double target) const {
        return std::bit_cast<std::uint64_t>(v) == 0 && x - target == 0 &&
               std::bit_cast<std::uint64_t>(x) != std::bit_cast<std::uint64_t>(-0.0);
    }

    // At rest at the value.
    void snapTo(double value) {
        x = value;
        v = 0;
    }

    friend bool operator==(const Spring&, const Spring&) = default;
};

}  // namespace qm
