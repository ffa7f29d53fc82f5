// Aiming on a still frame: fitting, the drawn zoom area, grabbing and dragging corners, snapping.
#include <gtest/gtest.h>

#include "editor/frame_aim.hpp"

using namespace qm;
using namespace qm::FrameAim;

TEST(FrameAim, FitsTheFrameAndKeepsTheDrawnAreaInside) {
    const Rect2 empty = fitFrame(std::nullopt, {320, 300});
    EXPECT_DOUBLE_EQ(empty.width, 320);
    EXPECT_DOUBLE_EQ(empty.height, 180);
    EXPECT_DOUBLE_EQ(empty.y, 60);
    const Rect2 tall = fitFrame(Size2{1000, 2000}, {320, 300});  // pillarboxed
    EXPECT_DOUBLE_EQ(tall.width, 150);
    EXPECT_DOUBLE_EQ(tall.x, 85);
    EXPECT_DOUBLE_EQ(fitFrame(Size2{10, 0}, {320, 300}).height, 32);  // a zero height counts as 1

    const Size2 frame{320, 180};
    const Rect2 area = drawnArea(0.5, {0.1, 0.9}, frame);
    EXPECT_DOUBLE_EQ((area.x + area.width / 2) / frame.width, 0.25);
    EXPECT_DOUBLE_EQ((area.y + area.height / 2) / frame.height, 0.75);
    EXPECT_EQ(zoomLabel(0.5), "2.0×");
    EXPECT_EQ(zoomLabel(0), "100.0×");
}

TEST(FrameAim, SnapsOnlyCloseValues) {
    struct Case {
        double in, out;
    } cases[] = {{0.51, 0.5}, {0.52, 0.52}, {0.345, 1.0 / 3}, {0.65, 2.0 / 3}, {0.3, 0.3}, {0.1, 0.1}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(snap(c.in), c.out) << c.in;
    EXPECT_DOUBLE_EQ(snap(0.51, true), 0.51);
}

TEST(FrameAim, CornersAreGrabbedWithin14PointsAndDraggedWithinTheFrame) {
    const Size2 frame{320, 180};
    const Rect2 r{0.25, 0.25, 0.5, 0.5};  // top-left corner at (80, 45)
    EXPECT_EQ(grabbedCorner(r, frame, {80 + 13, 45}), 0);
    EXPECT_EQ(grabbedCorner(r, frame, {80 + 14, 45}), std::nullopt);
    EXPECT_EQ(grabbedCorner(r, frame, {240, 135}), 3);

    // Moving stays inside; a corner drag never makes a side under 0.03 or leaves the frame.
    const Rect2 moved = dragRect(r, std::nullopt, {1000, -1000}, frame);
    EXPECT_DOUBLE_EQ(moved.x, 0.5);
    EXPECT_DOUBLE_EQ(moved.y, 0);
    const Rect2 squashed = dragRect(r, 3, {-1000, -1000}, frame);
    EXPECT_NEAR(squashed.width, 0.03, 1e-12);
    EXPECT_NEAR(squashed.height, 0.03, 1e-12);
    const Rect2 grown = dragRect(r, 0, {-1000, -1000}, frame);
    EXPECT_DOUBLE_EQ(grown.x, 0);
    EXPECT_DOUBLE_EQ(grown.width, 0.75);
    // With a fixed 16:9 ratio on a 16:9 frame, height follows width.
    const Rect2 ratio = dragRect(r, 1, {32, 0}, frame, 16.0 / 9);
    EXPECT_NEAR(ratio.height, ratio.width, 1e-12);
}

// Whichever corner is dragged and however wide the rectangle, a fixed ratio holds in pixels,
// the rectangle stays in the frame, and the corner opposite the dragged one stays put.
TEST(FrameAim, AFixedRatioHoldsWhenTheFrameIsTooLowForTheHeight) {
    const Size2 frame{320, 200};  // a 1600 × 1000 recording shown smaller
    const struct {
        const char* what;
        Rect2 start;
        int corner;
        Point2 translation;
        double aspect;
    } cases[] = {
        {"full frame, bottom-right pulled in a little, 1:1", Rect2::unit, 3, {-10, -10}, 1.0},
        {"full frame, bottom-left pulled in a little, 1:1", Rect2::unit, 2, {10, -10}, 1.0},
        {"full frame, top-right pulled down, 1:1", Rect2::unit, 1, {-5, 40}, 1.0},
        {"wide strip near the bottom, 4:3", Rect2{0.05, 0.6, 0.9, 0.3}, 3, {5, 0}, 4.0 / 3},
        {"narrow drag that fits, 1:1", Rect2::unit, 3, {-200, -10}, 1.0},
        {"full frame, 16:9", Rect2::unit, 3, {0, 0}, 16.0 / 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Rect2 r = dragRect(c.start, c.corner, c.translation, frame, c.aspect);
        EXPECT_NEAR(r.width * 1600 / (r.height * 1000), c.aspect, 1e-9);
        EXPECT_GE(r.x, 0);
        EXPECT_GE(r.y, 0);
        EXPECT_LE(r.x + r.width, 1 + 1e-12);
        EXPECT_LE(r.y + r.height, 1 + 1e-12);
        const bool left = c.corner == 0 || c.corner == 2, top = c.corner == 0 || c.corner == 1;
        if (left)
            EXPECT_NEAR(r.x + r.width, c.start.x + c.start.width, 1e-12);
        else
            EXPECT_NEAR(r.x, c.start.x, 1e-12);
        if (!top) {
            EXPECT_NEAR(r.y, c.start.y, 1e-12);
        }
    }
}
