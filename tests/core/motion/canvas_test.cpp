#include "core/motion/canvas.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace qm {
namespace {

TEST(CanvasSpec, SizesForEachAspectMode) {
    const struct {
        AspectMode aspect;
        double cropAspect, side;
        bool shortSide;
        Size2 expected;
    } cases[] = {
        {AspectMode::wide, 1.0, 1080, true, {1920, 1080}},
        {AspectMode::vertical, 1.0, 1080, true, {1080, 1920}},
        {AspectMode::classic, 1.0, 1080, true, {1440, 1080}},
        {AspectMode::tall, 1.0, 1080, true, {1080, 1440}},
        {AspectMode::square, 2.0, 1081, true, {1080, 1080}},
        {AspectMode::automatic, 1.6, 1080, true, {1728, 1080}},
        {AspectMode::automatic, 0.5, 1000, true, {1000, 2000}},
        {AspectMode::automatic, 1.0, 1001, true, {1000, 1000}},  // exactly 1 is landscape
        {AspectMode::wide, 1.0, 1000, false, {1000, 562}},       // 562.5 truncated
        {AspectMode::vertical, 1.0, 1000, false, {562, 1000}},
        {AspectMode::automatic, 0.5, 640, false, {320, 640}},
        {AspectMode::square, 1.0, 1, true, {2, 2}},              // never below 2
    };
    for (const auto& c : cases) {
        const Size2 s = c.shortSide ? CanvasSpec::sizeWithShortSide(c.aspect, c.cropAspect, c.side)
                                    : CanvasSpec::sizeWithLongSide(c.aspect, c.cropAspect, c.side);
        EXPECT_EQ(s, c.expected) << toString(c.aspect) << " " << c.cropAspect << " " << c.side;
    }
    // Nonsense lengths and ratios give the smallest canvas instead of undefined behaviour.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(CanvasSpec::sizeWithShortSide(AspectMode::automatic, nan, 1080).width, 1080);
    EXPECT_EQ(CanvasSpec::sizeWithShortSide(AspectMode::wide, 1, 1e300), (Size2{2, 2}));
    EXPECT_EQ(CanvasSpec::sizeWithLongSide(AspectMode::automatic, 0, 1000), (Size2{2, 1000}));
}

TEST(LayoutSolver, RestFrame) {
    EXPECT_EQ(LayoutSolver::restFrame({1920, 1080}, 0.1, 16.0 / 9.0), (Rect2{192, 108, 1536, 864}));
    // A box with no room comes back as is, without any division.
    EXPECT_EQ(LayoutSolver::restFrame({1920, 1080}, 0.5, 16.0 / 9.0), (Rect2{540, 540, 840, 0}));
    EXPECT_EQ(LayoutSolver::restFrame({1000, 1000}, 0, 0), (Rect2{0, 0, 1000, 1000}));
    // Taller recording: centred horizontally. Wider: centred vertically.
    EXPECT_EQ(LayoutSolver::restFrame({1000, 1000}, 0, 0.5), (Rect2{250, 0, 500, 1000}));
    EXPECT_EQ(LayoutSolver::restFrame({1000, 1000}, 0, 2), (Rect2{0, 250, 1000, 500}));
}

TEST(LayoutSolver, CoverModeAndFrameFit) {
    LookSettings look;
    look.alwaysZoomed = true;
    look.aspect = AspectMode::vertical;
    const double landscape = 16.0 / 9.0;
    ASSERT_TRUE(LayoutSolver::usesCoverMode(look, landscape));
    const FrameFit fit = LayoutSolver::frameFit(look, landscape);
    EXPECT_DOUBLE_EQ(fit.anchorOverFrame.width, 1);
    EXPECT_NEAR(fit.anchorOverFrame.height, 3.16, 0.001);  // 1777.78 / 562.5
    EXPECT_EQ(fit.baseScale, fit.anchorOverFrame.height);
    EXPECT_TRUE(fit.followCursorAtRest);

    // Matching shapes, `auto`, or alwaysZoomed off: never cover mode, default fit.
    EXPECT_FALSE(LayoutSolver::usesCoverMode(look, 9.0 / 16.0 + 0.0009));
    EXPECT_EQ(LayoutSolver::frameFit(look, 9.0 / 16.0), FrameFit{});
    look.aspect = AspectMode::automatic;
    EXPECT_FALSE(LayoutSolver::usesCoverMode(look, 0.3));
    look.aspect = AspectMode::square;
    look.alwaysZoomed = false;
    EXPECT_FALSE(LayoutSolver::usesCoverMode(look, landscape));
    look.alwaysZoomed = true;
    const FrameFit square = LayoutSolver::frameFit(look, 2.0);
    EXPECT_EQ(square.anchorOverFrame, (Size2{1, 2}));
    EXPECT_EQ(square.baseScale, 2);
}

TEST(LayoutSolver, ZoomRectKeepsTheAnchorCovered) {
    const Rect2 frame{0, 0, 100, 100};
    EXPECT_EQ(LayoutSolver::zoomRect(frame, frame, 2, {0, 0}), (Rect2{0, 0, 200, 200}));
    EXPECT_EQ(LayoutSolver::zoomRect(frame, frame, 2, {0.5, 0.5}), (Rect2{-50, -50, 200, 200}));
    EXPECT_EQ(LayoutSolver::zoomRect(frame, frame, 2, {1, 1}), (Rect2{-100, -100, 200, 200}));
    for (const Point2 focus : {Point2{0, 0}, Point2{0.9, 0.1}, Point2{1, 1}})
        EXPECT_EQ(LayoutSolver::zoomRect(frame, frame, 0.5, focus), (Rect2{25, 25, 50, 50}));
    EXPECT_EQ(LayoutSolver::zoomRect(frame, frame, 0, {0.2, 0.2}), frame);
    // Wider anchor than the zoomed frame on one axis only: that axis is centred.
    EXPECT_EQ(LayoutSolver::zoomRect({0, 0, 100, 50}, {0, 0, 300, 50}, 2, {0, 0}), (Rect2{50, 0, 200, 100}));
}

}  // namespace
}  // namespace qm
