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
    const QSize minimum(1100, 700);
    struct Case {
        const char* name;
        QRect wanted;
        std::vector<QPoint> open;
        QRect expected;
        QRect area = QRect(0, 0, 1280, 800);  // the screen's free area, less any frame
    };
    const std::vector<Case> cases = {
        {"nothing open keeps its size", QRect(0, 0, 1280, 800), {}, QRect(0, 0, 1280, 800)},
        {"one at the place", QRect(0, 0, 1280, 800), {{0, 0}}, QRect(28, 28, 1252, 772)},
        {"room enough already", QRect(100, 60, 1100, 700), {{100, 60}}, QRect(128, 88, 1100, 700)},
        {"only what does not fit shrinks", QRect(0, 0, 1120, 800), {{0, 0}}, QRect(28, 28, 1120, 772)},
        // The free area inside a stacking manager's frame, one step larger than the window:
        // going round from the step past its edge would land beside the window open there.
        {"one step of room, over the one open", QRect(29, 48, 1250, 747), {{29, 48}}, QRect(1, 20, 1250, 746),
         QRect(1, 20, 1278, 774)},
    };
    for (const Case& c : cases) {
        const QRect place = cascadedGeometry(c.wanted, c.open, c.area, minimum);
        EXPECT_EQ(place, c.expected) << c.name;
    }
    // On a screen smaller than the minimum plus a step, the window keeps its minimum.
    EXPECT_EQ(cascadedGeometry(QRect(0, 0, 1110, 710), {{0, 0}}, QRect(0, 0, 1110, 710), minimum).size(), minimum);
}

// A window is kept whole on the screen's free area with its frame: a remembered place half off
// it moves in, a size larger than the screen shrinks to it (never below the minimum).
TEST(WindowCascadeTest, AWindowIsFittedOnTheScreenWithItsFrame) {
    const QRect screen(0, 0, 1280, 800);
    const QMargins frame(1, 21, 1, 1);  // a title bar and thin borders
    const QSize minimum(1100, 700);
    struct Case {
        const char* name;
        QRect wanted;
        QRect expected;
    };
    const std::vector<Case> cases = {
        {"already whole", QRect(100, 60, 1100, 700), QRect(100, 60, 1100, 700)},
        {"the default, the screen's size", QRect(0, 0, 1280, 800), QRect(1, 21, 1278, 778)},
        {"remembered half off the right and bottom", QRect(113, 80, 1200, 720), QRect(79, 79, 1200, 720)},
        {"remembered left of and above the screen", QRect(-300, -50, 1100, 700), QRect(1, 21, 1100, 700)},
        {"from a larger screen", QRect(400, 300, 1920, 1080), QRect(1, 21, 1278, 778)},
    };
    for (const Case& c : cases) EXPECT_EQ(fittedOnScreen(c.wanted, frame, screen, minimum), c.expected) << c.name;
    // A screen smaller than the minimum (a 720-pixel one under a tall title bar): the window
    // fills its free area and is never larger than the screen.
    EXPECT_EQ(fittedOnScreen(QRect(50, 50, 1280, 800), frame, QRect(0, 0, 1024, 600), minimum),
              QRect(1, 21, 1022, 578));
    EXPECT_EQ(fittedOnScreen(QRect(0, 0, 1440, 900), QMargins(0, 37, 0, 0), QRect(0, 0, 1280, 720), minimum),
              QRect(0, 37, 1280, 683));
    EXPECT_EQ(minimumOnScreen(minimum, QMargins(0, 37, 0, 0), QRect(0, 0, 1280, 720)), QSize(1100, 683));
    EXPECT_EQ(minimumOnScreen(minimum, frame, screen), minimum);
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
