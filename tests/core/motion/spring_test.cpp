#include "core/motion/spring.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace qm {
namespace {

TEST(Spring, OneStepUsesTheNewVelocity) {
    Spring s(0);
    s.step(1, {120, 22}, 0.5);
    EXPECT_EQ(s.v, 60);
    EXPECT_EQ(s.x, 30);

    Spring rest(2);
    for (const auto& p : {SpringParameters{120, 22}, SpringParameters{700, 53}, SpringParameters{0, 0}}) {
        rest.step(2, p, 1.0 / 240);
        EXPECT_EQ(rest, Spring(2));
    }

    Spring moving(0);
    moving.step(5, {170, 26}, 0.1);
    moving.snapTo(0.3);
    EXPECT_EQ(moving.x, 0.3);
    EXPECT_EQ(moving.v, 0);
}

TEST(Spring, RestsOnItsTargetOnlyWhereAStepChangesNothing) {
    // A spring that says it rests must come out of a step the same bits; one that does not
    // would have changed. Every style's parameters, the engine's step and its first (empty) one.
    constexpr double inf = std::numeric_limits<double>::infinity();
    const struct {
        double x, v, target;
        bool rests;
    } cases[] = {
        {0.3, 0, 0.3, true},
        {0, 0, 0, true},
        {0, 0, -0.0, true},
        {-1e-310, 0, -1e-310, true},  // subnormal
        {2.5, 0, 2.5000000000000004, false},
        {0.3, 1e-300, 0.3, false},
        {0.3, -0.0, 0.3, false},  // the step makes the velocity +0
        {-0.0, 0, 0, false},      // and this position +0
        {-0.0, 0, -0.0, false},
        {inf, 0, inf, false},
        {std::nan(""), 0, std::nan(""), false},
    };
    std::vector<SpringParameters> styles = {SpringParameters::screen(ScreenAnimationStyle::focused),
                                            SpringParameters::screen(ScreenAnimationStyle::smooth), {120, 20}, {500, 28}};
    for (auto style : {CursorAnimationStyle::smooth, CursorAnimationStyle::medium, CursorAnimationStyle::rapid})
        styles.push_back(*SpringParameters::cursor(style));
    for (const auto& c : cases) {
        Spring s(c.x);
        s.v = c.v;
        EXPECT_EQ(s.restsOn(c.target), c.rests) << c.x << " " << c.v << " " << c.target;
        for (const auto& p : styles) {
            for (double dt : {0.0, 1.0 / 240}) {
                Spring stepped = s;
                stepped.step(c.target, p, dt);
                const bool same = std::bit_cast<std::uint64_t>(stepped.x) == std::bit_cast<std::uint64_t>(s.x) &&
                                  std::bit_cast<std::uint64_t>(stepped.v) == std::bit_cast<std::uint64_t>(s.v);
                if (c.rests) {
                    EXPECT_TRUE(same) << c.x << " " << c.v << " " << c.target << " dt " << dt;
                } else if (dt > 0) {
                    EXPECT_FALSE(same) << c.x << " " << c.v << " " << c.target;
                }
            }
        }
    }
}

TEST(Spring, StyleConstants) {
    EXPECT_EQ(SpringParameters::screen(ScreenAnimationStyle::focused), (SpringParameters{170, 26}));
    EXPECT_EQ(SpringParameters::screen(ScreenAnimationStyle::smooth), (SpringParameters{70, 16}));
    const struct {
        CursorAnimationStyle style;
        std::optional<SpringParameters> spring;
        double lookAhead;
    } cursors[] = {
        {CursorAnimationStyle::smooth, SpringParameters{120, 22}, 0.12},
        {CursorAnimationStyle::medium, SpringParameters{260, 32}, 0.07},
        {CursorAnimationStyle::rapid, SpringParameters{700, 53}, 0.03},
        {CursorAnimationStyle::none, std::nullopt, 0},
    };
    for (const auto& c : cursors) {
        EXPECT_EQ(SpringParameters::cursor(c.style), c.spring);
        EXPECT_EQ(lookAhead(c.style), c.lookAhead);
    }
}

TEST(Spring, SettlesOnItsTargetAtTheEngineStep) {
    // The engine's 1/240 s step with the stiffest style stays stable and settles.
    Spring s(0);
    for (int i = 0; i < 240; ++i) s.step(1, {700, 53}, 1.0 / 240);
    EXPECT_NEAR(s.x, 1, 1e-4);
    EXPECT_NEAR(s.v, 0, 1e-3);
}

}  // namespace
}  // namespace qm
