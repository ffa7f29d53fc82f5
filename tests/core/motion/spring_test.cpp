#include "core/motion/spring.hpp"

#include <gtest/gtest.h>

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
