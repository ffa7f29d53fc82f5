// Masks and the lens: fades (automatic redactions do not fade), rectangles through the crop
// and the zoomed frame, the lens's size and magnification, and rendered frames where a blur
// mask smooths its rectangle, a solid mask covers it, and covering masks keep the recording
// hidden while the frame fades.
#include <gtest/gtest.h>

#include "render/mask_blur.hpp"
#include "render/mask_layer.hpp"
#include "render/overlay_records.hpp"
#include "overlay_test_support.hpp"

namespace qm {
namespace {

using testing::near;
using testing::OverlayPackage;
using testing::Pixel;
using testing::pixelAt;

MaskSpan spanOf(double start, double end, MaskKind kind, Rect2 rect = {0.1, 0.1, 0.3, 0.3}, bool automatic = false) {
    MaskSegment mask;
    mask.start = start;
    mask.end = end;
    mask.kind = kind;
    mask.rect = rect;
    mask.cornerRadius = 0;
    mask.isAutoRedaction = automatic;
    return {{start, end}, mask};
}

TEST(MaskLayer, MasksFadeAtBothEndsButAutomaticRedactionsCoverAtOnce) {
    struct Case {
        MaskKind kind;
        bool automatic;
        double time;
        double fade;
    };
    for (const Case& c : {Case{MaskKind::blur, false, 2.0, 0.0}, {MaskKind::blur, false, 2.1, 0.5},
                          {MaskKind::blur, false, 3.0, 1.0}, {MaskKind::blur, false, 3.9, 0.5},
                          {MaskKind::blur, false, 4.0, 0.0}, {MaskKind::blur, false, 1.9, 0.0},
                          // Redactions hide from their very first frame to their last.
                          {MaskKind::blur, true, 2.0, 1.0}, {MaskKind::solid, true, 2.0, 1.0},
                          {MaskKind::solid, true, 3.99, 1.0}, {MaskKind::solid, true, 4.0, 0.0},
                          // A highlight made by redaction still fades like any other.
                          {MaskKind::highlight, true, 2.1, 0.5}}) {
        EXPECT_NEAR(maskFade(spanOf(2, 4, c.kind, {}, c.automatic), c.time), c.fade, 1e-9)
            << toString(c.kind) << " " << c.automatic << " at " << c.time;
    }
}

TEST(MaskLayer, BlurCopyIsAQuarterWithAFloorForTinyRecordings) {
    EXPECT_EQ(blurCopySide(1600), 400);
    EXPECT_EQ(blurCopySide(36), 9);
    EXPECT_EQ(blurCopySide(30), 8);
    EXPECT_DOUBLE_EQ(blurSigma(1000, 0.02), 5.0);
    // Large sigmas spread their taps instead of taking more than 48 of them.
    const GaussianRecord wide = gaussianPass(100, true, 400, 250);
    EXPECT_EQ(wide.radius, 48);
    EXPECT_NEAR(wide.step[0] * 400 * wide.sigma, 100, 1e-3);
    EXPECT_EQ(wide.step[1], 0);
    const GaussianRecord small = gaussianPass(2, false, 400, 250);
    EXPECT_EQ(small.radius, 6);
    EXPECT_FLOAT_EQ(small.step[1], 1.0f / 250);
}

class MaskPlanTest : public ::testing::Test {
protected:
    OverlayPackage package;
    Project project = testing::plainProject();

    RenderScene sceneWith(std::vector<MaskSpan> masks, float lensAmount = 0) {
        RenderScene scene = package.scene(project, testing::trackOf(10, [=](int) {
                                              MotionSample s;
                                              s.lensAmount = lensAmount;
                                              s.lensX = 0.5f;
                                              s.lensY = 0.5f;
                                              s.lensLevel = 2;
                                              s.lensSize = 0.2f;
                                              return s;
                                          }));
        scene.masks = std::move(masks);
        return scene;
    }
    static MaskTextures planTextures() { return {nullptr, nullptr, nullptr, true}; }
};

TEST_F(MaskPlanTest, RectanglesFollowTheCropAndTheZoomedFrame) {
    project.look.crop = {0.5, 0, 0.5, 1};
    RenderScene scene = sceneWith({spanOf(0, 10, MaskKind::solid, {0.6, 0.2, 0.2, 0.4})});
    const FramePlan plan = testing::planOf(scene, 5, 400, 300);
    const auto draws = maskLayerDraws(scene, plan, 5, planTextures(), false);
    ASSERT_EQ(draws.size(), 1u);
    const MaskRecord r = draws[0].recordAs<MaskRecord>();
    const Rect2& Z = plan.Z;
    EXPECT_NEAR(r.origin[0], Z.x + 0.2 * Z.width, 1e-3);
    EXPECT_NEAR(r.origin[1], Z.y + 0.2 * Z.height, 1e-3);
    EXPECT_NEAR(r.size[0], 0.4 * Z.width, 1e-3);
    EXPECT_FLOAT_EQ(r.frameAlpha, 1.0f);
    EXPECT_FLOAT_EQ(r.softness, static_cast<float>(0.004 * 300));
    EXPECT_EQ(draws[0].pipeline, "solid_fs");
}

TEST_F(MaskPlanTest, TheFirstActiveBlurMaskSetsTheBlurOfTheCopy) {
    MaskSpan late = spanOf(4, 10, MaskKind::blur);
    late.mask.blurRadius = 0.05;
    MaskSpan early = spanOf(0, 10, MaskKind::blur);
    early.mask.blurRadius = 0.01;
    RenderScene scene = sceneWith({spanOf(0, 10, MaskKind::solid), late, early});
    EXPECT_EQ(firstBlurMask(scene, testing::planOf(scene, 2, 400, 300))->mask.blurRadius, 0.01);
    EXPECT_EQ(firstBlurMask(scene, testing::planOf(scene, 5, 400, 300))->mask.blurRadius, 0.05);
    scene.masks.resize(1);
    EXPECT_EQ(firstBlurMask(scene, testing::planOf(scene, 5, 400, 300)), nullptr);
}

TEST_F(MaskPlanTest, HalfOutsideRectanglesAreClippedNotMoved) {
    RenderScene scene = sceneWith({spanOf(0, 10, MaskKind::blur, {-0.5, 0.2, 1.0, 0.2})});
    const FramePlan plan = testing::planOf(scene, 5, 400, 300);
    const auto draws = maskLayerDraws(scene, plan, 5, planTextures(), false);
    ASSERT_EQ(draws.size(), 1u);
    const MaskRecord r = draws[0].recordAs<MaskRecord>();
    EXPECT_LT(r.origin[0], 0);
    EXPECT_EQ(draws[0].quad.originX, 0);
    EXPECT_NEAR(draws[0].quad.width, r.origin[0] + r.size[0], 1e-3);
    // Without the blurred copy a blur mask draws nothing.
    MaskTextures none = planTextures();
    none.blurReady = false;
    EXPECT_TRUE(maskLayerDraws(scene, plan, 5, none, false).empty());
}

TEST_F(MaskPlanTest, HighlightsUseTheirFirstRegionOverTheWholeCanvasAndStayOutOfTheLens) {
    MaskSpan highlight = spanOf(0, 10, MaskKind::highlight);
    highlight.mask.opacity = 0.6;
    highlight.mask.regions = {MaskRegion({{0, {0.1, 0.1, 0.2, 0.2}}}), MaskRegion({{0, {0.6, 0.6, 0.2, 0.2}}})};
    RenderScene scene = sceneWith({highlight, spanOf(0, 10, MaskKind::solid, {0.45, 0.45, 0.1, 0.1})}, 1.0f);
    const FramePlan plan = testing::planOf(scene, 5, 400, 300);
    const auto draws = maskLayerDraws(scene, plan, 5, planTextures(), false);
    // Highlight, solid, lens shadow, lens, and the solid again inside the lens.
    ASSERT_EQ(draws.size(), 5u);
    EXPECT_EQ(draws[0].pipeline, "dim_fs");
    EXPECT_EQ(draws[0].quadRect(), (Rect2{0, 0, 400, 300}));
    EXPECT_FLOAT_EQ(draws[0].recordAs<MaskRecord>().opacity, 0.6f);
    EXPECT_FLOAT_EQ(draws[0].recordAs<MaskRecord>().softness, 3.0f);
    EXPECT_EQ(draws[1].pipeline, "solid_fs");
    EXPECT_EQ(draws[2].pipeline, "shadow_fs");
    EXPECT_EQ(draws[3].pipeline, "lens_fs");
    EXPECT_EQ(draws[4].pipeline, "solid_fs");
    EXPECT_EQ(draws[4].variant, insideLensVariant);
    // Inside the lens the rectangle is magnified about the lens centre.
    const LensRecord lens = draws[3].recordAs<LensRecord>();
    const LensMaskRecord inside = draws[4].recordAs<LensMaskRecord>();
    const MaskRecord outside = draws[1].recordAs<MaskRecord>();
    EXPECT_NEAR(inside.size[0], outside.size[0] * lens.magnification, 1e-3);
    EXPECT_NEAR(inside.origin[0], (outside.origin[0] - lens.centre[0]) * lens.magnification + lens.centre[0], 1e-3);
    EXPECT_FLOAT_EQ(inside.lensRadius, lens.radius);
}

TEST_F(MaskPlanTest, LensSizeAndMagnificationFollowTheAmount) {
    RenderScene full = sceneWith({}, 1.0f);
    const FramePlan plan = testing::planOf(full, 5, 400, 300);
    const LensPlan lens = lensPlan(plan, project.look.crop, nullptr);
    ASSERT_EQ(lens.draws.size(), 2u);
    const LensRecord r = lens.draws[1].recordAs<LensRecord>();
    EXPECT_NEAR(r.radius, 0.2 * 300, 1e-4);
    EXPECT_FLOAT_EQ(r.magnification, 2.0f);
    EXPECT_NEAR(r.centre[0], plan.Z.midX(), 1e-3);
    EXPECT_FLOAT_EQ(r.softness, 1.5f);
    EXPECT_TRUE(lens.clip);
    RenderScene off = sceneWith({}, 0.01f);
    EXPECT_TRUE(lensPlan(testing::planOf(off, 5, 400, 300), project.look.crop, nullptr).draws.empty());
}

TEST_F(MaskPlanTest, ALensOffTheCanvasDrawsOnlyItsShadow) {
    // A lens whose box lies just below the canvas: its top 5 pixels below the bottom edge.
    const Rect2 Z = testing::planOf(sceneWith({}), 5, 400, 300).Z;
    const float lensY = static_cast<float>((300 + 5 + 0.2 * 300 - Z.y) / Z.height);
    RenderScene scene = package.scene(project, testing::trackOf(10, [=](int) {
                                          MotionSample s;
                                          s.lensAmount = 1;
                                          s.lensX = 0.5f;
                                          s.lensY = lensY;
                                          s.lensSize = 0.2f;
                                          return s;
                                      }));
    scene.masks = {spanOf(0, 10, MaskKind::solid)};
    const FramePlan plan = testing::planOf(scene, 5, 400, 300);
    const LensPlan lens = lensPlan(plan, project.look.crop, nullptr);
    ASSERT_EQ(lens.draws.size(), 1u);
    EXPECT_EQ(lens.draws[0].pipeline, "shadow_fs");
    EXPECT_FALSE(lens.clip);
    // The ordinary solid mask and the lens shadow; nothing inside the lens.
    EXPECT_EQ(maskLayerDraws(scene, plan, 5, planTextures(), false).size(), 2u);
}

// ---- Rendered frames ---------------------------------------------------------------------------

class MaskRenderTest : public MaskPlanTest {
protected:
    static constexpr int W = 320, H = 180;

    QImage render(const RenderScene& scene, double time, const PixelBufferRef& screen) {
        // Frames with and without masks compared pixel for pixel: both drawn by the shaders.
        Compositor compositor(testing::context(), RenderQuality::performance, std::nullopt);
        compositor.setCompositingPath(CompositingPath::gpu);
        auto image = compositor.renderImage(scene, time, W, H, screen);
        EXPECT_TRUE(image);
        return image ? *image : QImage();
    }
};

TEST_F(MaskRenderTest, ABlurMaskSmoothsItsRectangleOnlyAndASolidMaskCoversIt) {
    QM_REQUIRE_GPU();
    const PixelBufferRef checker = testing::checkerPicture(640, 360, 4);
    const Rect2 area{0.1, 0.15, 0.35, 0.5};
    MaskSpan blur = spanOf(0, 10, MaskKind::blur, area);
    blur.mask.blurRadius = 0.03;
    const QImage plain = render(sceneWith({}), 5, checker);
    const QImage blurred = render(sceneWith({blur}), 5, checker);
    const FramePlan plan = testing::planOf(sceneWith({}), 5, W, H);
    const Rect2& Z = plan.Z;
    // Well inside the mask's rectangle, clear of its softened rim.
    const int x0 = int(Z.x + (area.x + 0.03) * Z.width), x1 = int(Z.x + (area.maxX() - 0.03) * Z.width);
    const int y0 = int(Z.y + (area.y + 0.05) * Z.height), y1 = int(Z.y + (area.maxY() - 0.05) * Z.height);
    const double before = testing::lumaVariance(plain, x0, y0, x1, y1);
    const double after = testing::lumaVariance(blurred, x0, y0, x1, y1);
    EXPECT_GT(before, 1000);
    EXPECT_LT(after, before * 0.05) << before << " -> " << after;
    // Outside the rectangle every pixel is as it was.
    const int ox = int(Z.x + 0.7 * Z.width), oy = int(Z.y + 0.5 * Z.height);
    for (int y = oy - 10; y < oy + 10; ++y)
        for (int x = ox - 10; x < ox + 10; ++x) ASSERT_EQ(pixelAt(blurred, x, y), pixelAt(plain, x, y)) << x << "," << y;

    const QImage covered = render(sceneWith({spanOf(0, 10, MaskKind::solid, area)}), 5, checker);
    for (auto [u, v] : {std::pair{0.2, 0.3}, {0.3, 0.5}, {0.4, 0.6}}) {
        const Pixel p = pixelAt(covered, int(Z.x + u * Z.width), int(Z.y + v * Z.height));
        EXPECT_TRUE(near(p, {0, 0, 0, 255}, 1)) << u << "," << v << ": " << p;
    }
    EXPECT_EQ(pixelAt(covered, ox, oy), pixelAt(plain, ox, oy));
}

TEST_F(MaskRenderTest, ARedactionCoversItsFirstFrame) {
    QM_REQUIRE_GPU();
    const PixelBufferRef red = testing::solidPicture(640, 360, 255, 0, 0);
    const Rect2 area{0.3, 0.3, 0.4, 0.4};
    const FramePlan plan = testing::planOf(sceneWith({}), 2, W, H);
    const int cx = int(plan.Z.x + 0.5 * plan.Z.width), cy = int(plan.Z.y + 0.5 * plan.Z.height);
    // A mask the user drew fades in: at its start the recording still shows.
    const QImage drawn = render(sceneWith({spanOf(2, 6, MaskKind::solid, area)}), 2, red);
    EXPECT_TRUE(near(pixelAt(drawn, cx, cy), {255, 0, 0, 255}, 1)) << pixelAt(drawn, cx, cy);
    const QImage redacted = render(sceneWith({spanOf(2, 6, MaskKind::solid, area, true)}), 2, red);
    EXPECT_TRUE(near(pixelAt(redacted, cx, cy), {0, 0, 0, 255}, 1)) << pixelAt(redacted, cx, cy);
}

TEST_F(MaskRenderTest, CoveringMasksKeepTheRecordingHiddenWhileTheFrameFades) {
    QM_REQUIRE_GPU();
    OverlayPackage withCamera(testing::PackageOptions{true, {}, std::nullopt, {}});
    LayoutSegment fullscreen;
    fullscreen.start = 5;
    fullscreen.end = 10;
    fullscreen.layout = CameraLayout::fullscreen;
    project.layouts = {fullscreen};
    const Rect2 area{0.2, 0.2, 0.6, 0.6};
    RenderScene scene = withCamera.scene(project, testing::restingTrack(10));
    // Find a moment of the cross-fade into the full-screen camera where the frame is faint.
    double time = -1;
    FramePlan plan;
    for (double t = 4.0; t < 5.2; t += 0.01) {
        plan = testing::planOf(scene, t, W, H);
        if (plan.layout.frameAlpha > 0.15 && plan.layout.frameAlpha < 0.45 && plan.Z.width > 20) {
            time = t;
            break;
        }
    }
    ASSERT_GT(time, 0) << "no faint frame found";
    scene.masks = {spanOf(0, 10, MaskKind::solid, area), spanOf(0, 10, MaskKind::blur, {0, 0, 0.1, 0.1})};
    Compositor compositor(testing::context(), RenderQuality::performance, std::nullopt);
    const auto image = compositor.renderImage(scene, time, W, H, testing::solidPicture(640, 360, 255, 0, 0));
    ASSERT_TRUE(image);
    const double a = plan.layout.frameAlpha;
    // Inside the mask: black at the frame's opacity over the background (26, 51, 77); no red.
    const Pixel inside = pixelAt(*image, int(plan.Z.midX()), int(plan.Z.midY()));
    const Pixel expected{int(std::lround(26 * (1 - a))), int(std::lround(51 * (1 - a))), int(std::lround(77 * (1 - a))),
                         255};
    EXPECT_TRUE(near(inside, expected, 3)) << inside << " vs " << expected << " at alpha " << a;
    // Outside it the faint recording still shows.
    const Pixel beside = pixelAt(*image, int(plan.Z.x + 0.1 * plan.Z.width), int(plan.Z.midY()));
    EXPECT_GT(beside.r, 26 * (1 - a) + 30) << beside;
}

}  // namespace
}  // namespace qm
