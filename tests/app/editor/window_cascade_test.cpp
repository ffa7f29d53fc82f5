#include <gtest/gtest.h>

#include "app/editor/window_cascade.hpp"

namespace qm {
namespace {

TEST(WindowCascadeTest, ANewWindowStepsAsideFromTheWindowsAtItsPlace) {
    const QRect screen(0, 0, 1280, 800);
    const QRect wanted(100, 60, 1100, 700);
    struct Case {
        const char* name;
        QRect wanted;
        std::vector<QPoint> open;
        QPoint expected;
    };
    const std::vector<Case> cases = {
        {"nothing open", wanted, {}, {100, 60}},
        {"another elsewhere", wanted, {{0, 0}, {170, 130}}, {100, 60}},
        {"one at the place", wanted, {{100, 60}}, {128, 88}},
        {"one a few pixels off", wanted, {{104, 57}}, {128, 88}},
        // The second step would end below the screen: it goes round to the top, as far from
        // the top as it ran past the room there is (116 - 101).
        {"two in a row", wanted, {{128, 88}, {100, 60}}, {156, 15}},
        {"a window as large as the screen steps off it", QRect(0, 0, 1280, 800), {{0, 0}}, {28, 28}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cascadedTopLeft(c.wanted, c.open, screen), c.expected) << c.name;
    }
}

// A window that fills the screen would step partly off it; it is made a step smaller first,
// as far as its minimum allows, and only where it would cover another.
TEST(WindowCascadeTest, AWindowThatFillsTheScreenShrinksToStepAsideWhole) {
    const QRect screen(0, 0, 1280, 800);
    const QSize minimum(1100, 700);
    struct Case {
        const char* name;
        QRect wanted;
        std::vector<QPoint> open;
        QRect expected;
    };
    const std::vector<Case> cases = {
        {"nothing open keeps its size", QRect(0, 0, 1280, 800), {}, QRect(0, 0, 1280, 800)},
        {"one at the place", QRect(0, 0, 1280, 800), {{0, 0}}, QRect(28, 28, 1252, 772)},
        {"room enough already", QRect(100, 60, 1100, 700), {{100, 60}}, QRect(128, 88, 1100, 700)},
        {"only what does not fit shrinks", QRect(0, 0, 1120, 800), {{0, 0}}, QRect(28, 28, 1120, 772)},
    };
    for (const Case& c : cases) {
        const QRect place = cascadedGeometry(c.wanted, c.open, screen, minimum);
        EXPECT_EQ(place, c.expected) << c.name;
    }
    // On a screen smaller than the minimum plus a step, the window keeps its minimum.
    EXPECT_EQ(cascadedGeometry(QRect(0, 0, 1110, 710), {{0, 0}}, QRect(0, 0, 1110, 710), minimum).size(), minimum);
}

TEST(WindowCascadeTest, TheStepsStayOnAScreenThatDoesNotStartAtZero) {
    const QRect second(1280, 0, 1920, 1080);
    const QRect wanted(1280 + 200, 100, 1440, 900);
    std::vector<QPoint> open;
    for (int i = 0; i < 8; ++i) {
        const QPoint p = cascadedTopLeft(wanted, open, second);
        EXPECT_TRUE(second.contains(QRect(p, wanted.size()))) << i;
        for (const QPoint& o : open) EXPECT_NE(o, p) << i;
        open.push_back(p);
    }
}

}  // namespace
}  // namespace qm
