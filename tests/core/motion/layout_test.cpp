#include "core/motion/layout.hpp"

#include <gtest/gtest.h>

#include "test_builders.hpp"

namespace qm {
namespace {

LayoutSegment layoutAt(double start, double end, CameraLayout layout, double fraction = 0.4) {
    LayoutSegment s;
    s.start = start;
    s.end = end;
    s.layout = layout;
    s.splitCameraFraction = fraction;
    return s;
}

void expectRect(const Rect2& r, const Rect2& expected) {
    EXPECT_NEAR(r.x, expected.x, 1e-9);
    EXPECT_NEAR(r.y, expected.y, 1e-9);
    EXPECT_NEAR(r.width, expected.width, 1e-9);
    EXPECT_NEAR(r.height, expected.height, 1e-9);
}

TEST(LayoutTimeline, PiecesFillTheOutputWithTheDefaultLayoutBetweenSegments) {
    Project project("Layouts", 10);
    project.look.camera.defaultLayout = CameraLayout::overlay;
    EXPECT_EQ(LayoutTimeline(project).pieces,
              (std::vector<LayoutTimeline::Piece>{{{0, 10}, CameraLayout::overlay, 0.35}}));

    project.layouts = {layoutAt(6, 8, CameraLayout::fullscreen), layoutAt(2, 4, CameraLayout::split, 0.5)};
    EXPECT_EQ(LayoutTimeline(project).pieces, (std::vector<LayoutTimeline::Piece>{
                                                  {{0, 2}, CameraLayout::overlay, 0.35},
                                                  {{2, 4}, CameraLayout::split, 0.5},
                                                  {{4, 6}, CameraLayout::overlay, 0.35},
                                                  {{6, 8}, CameraLayout::fullscreen, 0.4},
                                                  {{8, 10}, CameraLayout::overlay, 0.35},
                                              }));

    // A segment wholly in cut-out source time makes no piece; one across a cut shrinks.
    project.clips = {clip(0, 5), clip(7, 10)};
    project.layouts = {layoutAt(5.5, 6.5, CameraLayout::fullscreen), layoutAt(4, 8, CameraLayout::split)};
    EXPECT_EQ(LayoutTimeline(project).pieces, (std::vector<LayoutTimeline::Piece>{
                                                  {{0, 4}, CameraLayout::overlay, 0.35},
                                                  {{4, 6}, CameraLayout::split, 0.4},
                                                  {{6, 8}, CameraLayout::overlay, 0.35},
                                              }));

    project.clips.clear();
    project.layouts.clear();
    EXPECT_EQ(LayoutTimeline(project).pieces,
              (std::vector<LayoutTimeline::Piece>{{{0, 0}, CameraLayout::overlay, 0.35}}));
}

TEST(LayoutTimeline, EvaluateCrossFadesIntoTheNextPiece) {
    Project project("Blend", 10);
    project.layouts = {layoutAt(4, 10, CameraLayout::fullscreen)};
    const LayoutTimeline timeline(project);
    const auto& first = timeline.pieces[0];
    const auto& second = timeline.pieces[1];

    EXPECT_EQ(timeline.evaluateAt(4 - 0.45), (LayoutTimeline::Blend{first, first, 1}));
    EXPECT_EQ(timeline.evaluateAt(-2), (LayoutTimeline::Blend{first, first, 1}));
    const auto half = timeline.evaluateAt(4 - 0.225);
    EXPECT_EQ(half.from, first);
    EXPECT_EQ(half.to, second);
    EXPECT_NEAR(half.weight, 0.5, 1e-12);
    EXPECT_LT(timeline.evaluateAt(4 - 0.4).weight, 0.05);  // smootherstep eases in
    EXPECT_EQ(timeline.evaluateAt(4), (LayoutTimeline::Blend{second, second, 1}));
    EXPECT_EQ(timeline.evaluateAt(50), (LayoutTimeline::Blend{second, second, 1}));
    EXPECT_EQ(LayoutTimeline().evaluateAt(1).weight, 1);
}

class LayoutSolverCamera : public ::testing::Test {
protected:
    LayoutInput input(CameraLayout layout, double fraction = 0.4) {
        Project project("Camera", 10);
        project.layouts = {layoutAt(0, 10, layout, fraction)};
        LayoutInput in;
        in.canvas = {1920, 1080};
        in.look = look;
        in.cropAspect = 16.0 / 9.0;
        in.hasCamera = true;
        in.cameraAspect = 16.0 / 9.0;
        in.timeline = LayoutTimeline(project);
        in.time = 5;
        return in;
    }
    LookSettings look;
};

TEST_F(LayoutSolverCamera, OverlayBubbleInACorner) {
    look.camera.size = 0.2;
    look.camera.shape = CameraShape::square;
    look.camera.position = CameraCorner::topRight;
    const FrameLayout l = LayoutSolver::solve(input(CameraLayout::overlay));
    ASSERT_TRUE(l.camera);
    expectRect(l.camera->rect, {1671.6, 32.4, 216, 216});
    EXPECT_NEAR(l.camera->radius, 108, 1e-9);
    EXPECT_EQ(l.camera->alpha, 1);
    EXPECT_FALSE(l.camera->isFullBleed);
    EXPECT_FALSE(l.scissor);
    EXPECT_EQ(l.frameAlpha, 1);
    expectRect(l.frameRest, LayoutSolver::restFrame({1920, 1080}, look.padding, 16.0 / 9.0));
    expectRect(l.frameZoomed, l.frameRest);
    EXPECT_EQ(l.anchor, l.frameRest);
    const Point2 corner = l.canvasPoint({0, 1});
    EXPECT_NEAR(corner.x, l.frameRest.x, 1e-9);
    EXPECT_NEAR(corner.y, l.frameRest.maxY(), 1e-9);

    const struct {
        CameraCorner corner;
        CameraShape shape;
        Point2 custom;
        Rect2 expected;
    } cases[] = {
        {CameraCorner::topLeft, CameraShape::fourThree, {}, {32.4, 32.4, 288, 216}},
        {CameraCorner::bottomLeft, CameraShape::source, {}, {32.4, 1080 - 32.4 - 216, 384, 216}},
        {CameraCorner::bottomRight, CameraShape::square, {}, {1671.6, 831.6, 216, 216}},
        {CameraCorner::custom, CameraShape::square, {0.5, 0.5}, {852, 432, 216, 216}},
        {CameraCorner::custom, CameraShape::square, {1.2, -1}, {1704, 0, 216, 216}},  // kept inside
    };
    for (const auto& c : cases) {
        look.camera.position = c.corner;
        look.camera.shape = c.shape;
        look.camera.customPosition = c.custom;
        const auto placed = LayoutSolver::solve(input(CameraLayout::overlay)).camera;
        ASSERT_TRUE(placed);
        expectRect(placed->rect, c.expected);
    }
    // A portrait camera picture with the source shape keeps its short side.
    look.camera.position = CameraCorner::topLeft;
    look.camera.shape = CameraShape::source;
    auto portrait = input(CameraLayout::overlay);
    portrait.cameraAspect = 0.5;
    expectRect(LayoutSolver::solve(portrait).camera->rect, {32.4, 32.4, 216, 432});
}

TEST_F(LayoutSolverCamera, SplitAndFullscreen) {
    const FrameLayout split = LayoutSolver::solve(input(CameraLayout::split, 0.4));
    ASSERT_TRUE(split.scissor && split.camera);
    expectRect(*split.scissor, {0, 0, 1152, 1080});
    expectRect(split.camera->rect, {1152, 32.4, 735.6, 1015.2});
    EXPECT_NEAR(split.camera->radius, 21.6, 1e-9);
    expectRect(split.frameRest, LayoutSolver::restFrame({1152, 1080}, look.padding, 16.0 / 9.0));

    auto tall = input(CameraLayout::split, 0.4);
    tall.canvas = {1080, 1920};
    const FrameLayout below = LayoutSolver::solve(tall);
    expectRect(*below.scissor, {0, 0, 1080, 1152});
    expectRect(below.camera->rect, {32.4, 1152, 1015.2, 735.6});

    const FrameLayout full = LayoutSolver::solve(input(CameraLayout::fullscreen));
    ASSERT_TRUE(full.camera);
    EXPECT_EQ(full.camera->rect, (Rect2{0, 0, 1920, 1080}));
    EXPECT_EQ(full.camera->radius, 0);
    EXPECT_TRUE(full.camera->isFullBleed);
    EXPECT_EQ(full.frameAlpha, 0);

    EXPECT_FALSE(LayoutSolver::solve(input(CameraLayout::screenOnly)).camera);
}

TEST_F(LayoutSolverCamera, WithoutACameraEveryFrameIsScreenOnly) {
    auto in = input(CameraLayout::split);
    in.hasCamera = false;
    const FrameLayout l = LayoutSolver::solve(in);
    EXPECT_FALSE(l.camera);
    EXPECT_FALSE(l.scissor);
    look.camera.hidden = true;
    EXPECT_EQ(LayoutSolver::solve(input(CameraLayout::split)), l);
}

TEST_F(LayoutSolverCamera, VisibilityFactor) {
    const struct {
        double visibility;
        std::optional<double> alpha;
    } cases[] = {{0, std::nullopt}, {-1, std::nullopt}, {0.0005, std::nullopt}, {std::nan(""), std::nullopt},
                 {0.5, 0.5},        {1, 1},             {3, 1}};
    for (const auto& c : cases) {
        auto in = input(CameraLayout::overlay);
        in.cameraVisibility = c.visibility;
        const auto camera = LayoutSolver::solve(in).camera;
        ASSERT_EQ(camera.has_value(), c.alpha.has_value()) << c.visibility;
        if (camera) {
            EXPECT_EQ(camera->alpha, *c.alpha);
        }
    }
}

TEST_F(LayoutSolverCamera, ZoomShrinksTheBubbleAndRoundsTheFrame) {
    look.camera.size = 0.2;
    look.camera.shrinkDuringZoom = true;
    look.camera.zoomSizeFactor = 0.6;
    look.cornerRadius = 0.02;
    auto in = input(CameraLayout::overlay);
    const struct {
        double camScale, bubble;
    } cases[] = {{0.8, 216}, {1, 216}, {1.5, 216 * 0.6}, {4, 216 * 0.6}};
    for (const auto& c : cases) {
        in.camScale = c.camScale;
        EXPECT_NEAR(LayoutSolver::solve(in).camera->rect.width, c.bubble, 1e-9) << c.camScale;
    }
    in.camScale = 1;
    const double rest = LayoutSolver::solve(in).frameRadius;
    EXPECT_NEAR(rest, 1080 * 0.02, 1e-9);
    in.camScale = 4;
    in.camFocus = {0, 0};
    const FrameLayout zoomed = LayoutSolver::solve(in);
    EXPECT_NEAR(zoomed.frameRadius, 2 * rest, 1e-9);
    // Zoomed into the top-left corner: the corner stays on the anchor's corner.
    expectRect(zoomed.frameZoomed, {zoomed.frameRest.x, zoomed.frameRest.y, zoomed.frameRest.width * 4,
                                    zoomed.frameRest.height * 4});
}

TEST_F(LayoutSolverCamera, CoverModeAnchorsOnTheWholeCanvas) {
    look.alwaysZoomed = true;
    look.aspect = AspectMode::vertical;
    auto in = input(CameraLayout::overlay);
    in.canvas = {1080, 1920};
    const FrameFit fit = LayoutSolver::frameFit(look, in.cropAspect);
    in.camScale = fit.baseScale;
    const FrameLayout l = LayoutSolver::solve(in);
    EXPECT_EQ(l.anchor, (Rect2{0, 0, 1080, 1920}));
    expectRect(l.frameRest, {0, 960 - 303.75, 1080, 607.5});
    EXPECT_NEAR(l.frameZoomed.height, 1920, 1e-6);  // at base scale the recording covers the canvas
    EXPECT_NEAR(l.frameRadius, 1080 * look.cornerRadius, 1e-9);  // base scale is rest
}

TEST_F(LayoutSolverCamera, SplitScissorGrowsInFromTheWholeCanvas) {
    Project project("Fade", 10);
    project.layouts = {layoutAt(5, 10, CameraLayout::split, 0.4)};
    auto in = input(CameraLayout::overlay);
    in.timeline = LayoutTimeline(project);
    in.time = 5 - 0.225;
    const FrameLayout fading = LayoutSolver::solve(in);
    ASSERT_TRUE(fading.scissor);
    expectRect(*fading.scissor, {0, 0, 1920 + (1152 - 1920) * 0.5, 1080});
    in.time = 4;
    EXPECT_FALSE(LayoutSolver::solve(in).scissor);

    project.layouts = {layoutAt(0, 5, CameraLayout::split, 0.4)};
    in.timeline = LayoutTimeline(project);
    in.time = 5 - 0.225;
    expectRect(*LayoutSolver::solve(in).scissor, {0, 0, 1152 + (1920 - 1152) * 0.5, 1080});
}

}  // namespace
}  // namespace qm
