// Callouts: when they show and how they fade, their colour, where labels, boxes and arrows
// go, the badge's pop, and a rendered badge at the size its age gives it.
#include <gtest/gtest.h>

#include "render/callout_layer.hpp"
#include "render/overlay_records.hpp"
#include "overlay_test_support.hpp"

namespace qm {
namespace {

using testing::OverlayPackage;
using testing::Pixel;
using testing::pixelAt;

CalloutSpan calloutOf(CalloutKind kind, Point2 point, double start = 1, double end = 5) {
    CalloutSegment callout;
    callout.start = start;
    callout.end = end;
    callout.kind = kind;
    callout.point = point;
    callout.text = "Click here";
    return {{start, end}, callout};
}

TEST(CalloutLayer, CalloutsFadeInFromTheirStartAndOutToTheirEnd) {
    const CalloutSpan span = calloutOf(CalloutKind::badge, {0.5, 0.5}, 2, 4);
    struct Case {
        double time;
        double fade;
    };
    for (const Case& c : {Case{1.9995, 0}, {2.0, 0}, {2.09, 0.5}, {2.18, 1}, {3.0, 1}, {3.91, 0.5}, {4.0, 0}}) {
        EXPECT_NEAR(calloutFade(span, c.time), c.fade, 1e-9) << c.time;
    }
}

TEST(CalloutLayer, ColourComesFromTheCalloutTheBrandOrTheDefault) {
    CalloutSegment callout;
    BrandSettings brand;
    brand.color = {1, 0, 0, 1};
    brand.useColorForCallouts = false;
    EXPECT_EQ(calloutColor(callout, brand), (RGBA{0.24, 0.86, 0.59, 1}));
    brand.useColorForCallouts = true;
    EXPECT_EQ(calloutColor(callout, brand), (RGBA{1, 0, 0, 1}));
    callout.color = RGBA{0, 0, 1, 1};
    EXPECT_EQ(calloutColor(callout, brand), (RGBA{0, 0, 1, 1}));
}

TEST(CalloutLayer, BadgesPopAndSettle) {
    EXPECT_DOUBLE_EQ(badgeScale(0), 0.6);
    EXPECT_NEAR(badgeScale(0.14), 1.144, 1e-9);
    EXPECT_DOUBLE_EQ(badgeScale(0.28), 1.0);
    EXPECT_DOUBLE_EQ(badgeScale(3.0), 1.0);
}

class CalloutPlanTest : public ::testing::Test {
protected:
    static constexpr int W = 400, H = 300;
    OverlayPackage package;
    Project project = testing::plainProject();
    std::vector<OverlaySpriteCache::Kind> asked;

    std::vector<LayerDraw> drawsOf(CalloutSpan span, double time, double spriteWidth = 100, double spriteHeight = 30) {
        RenderScene scene = package.scene(project, testing::restingTrack(10));
        scene.callouts = {std::move(span)};
        plan = testing::planOf(scene, time, W, H);
        OverlaySpriteSource fixed = testing::fixedOverlaySprites(spriteWidth, spriteHeight);
        return calloutDraws(scene, plan, time, [&](const OverlaySpriteCache::Kind& kind) {
            asked.push_back(kind);
            return fixed(kind);
        });
    }
    Point2 onCanvas(Point2 p) const { return {plan.Z.x + p.x * plan.Z.width, plan.Z.y + p.y * plan.Z.height}; }

    FramePlan plan;
};

TEST_F(CalloutPlanTest, ABadgeIsCentredOnItsPointAtItsPoppingSize) {
    auto draws = drawsOf(calloutOf(CalloutKind::badge, {0.4, 0.6}), 1.14, 40, 40);
    ASSERT_EQ(draws.size(), 1u);
    const Point2 P = onCanvas({0.4, 0.6});
    EXPECT_NEAR(draws[0].quad.width, 40 * 1.144, 1e-3);
    EXPECT_NEAR(draws[0].quad.originX + draws[0].quad.width / 2, P.x, 1e-3);
    EXPECT_NEAR(draws[0].quad.originY + draws[0].quad.height / 2, P.y, 1e-3);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(std::get<OverlaySpriteCache::Badge>(asked[0]).px, 15);  // round(0.05 × 300)
    draws = drawsOf(calloutOf(CalloutKind::badge, {0.4, 0.6}), 1.28, 40, 40);
    EXPECT_NEAR(draws[0].quad.width, 40, 1e-3);
}

TEST_F(CalloutPlanTest, LabelsSitBesideTheirPointAndTurnAtTheRightEdge) {
    auto draws = drawsOf(calloutOf(CalloutKind::label, {0.2, 0.5}), 2);
    ASSERT_EQ(draws.size(), 2u);  // the label and its dot
    Point2 P = onCanvas({0.2, 0.5});
    EXPECT_NEAR(draws[0].quad.originX, P.x + 0.012 * 300, 1e-3);
    EXPECT_NEAR(draws[0].quad.originY, P.y - 15, 1e-3);
    EXPECT_EQ(draws[1].pipeline, "stroke_fs");
    EXPECT_NEAR(draws[1].recordAs<StrokeRecord>().origin[0], P.x - 0.9, 1e-3);
    // Near the right edge the label goes to the left of its point, sliding outward at first.
    draws = drawsOf(calloutOf(CalloutKind::label, {0.95, 0.5}), 2);
    P = onCanvas({0.95, 0.5});
    EXPECT_NEAR(draws[0].quad.originX, P.x - 100 - 0.012 * 300, 1e-3);
    draws = drawsOf(calloutOf(CalloutKind::label, {0.95, 0.5}), 1.05);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_NEAR(draws[0].quad.originX, P.x - 100 - 0.012 * 300 + (1 - 0.05 / 0.22) * 0.02 * 300, 1e-3);
}

TEST_F(CalloutPlanTest, BoxesSettleOntoTheirRectangleWithTheLabelAboveOrBelow) {
    CalloutSpan box = calloutOf(CalloutKind::box, {0.5, 0.5});
    box.callout.rect = {0.2, 0.4, 0.3, 0.2};
    auto draws = drawsOf(box, 2, 60, 20);
    ASSERT_EQ(draws.size(), 2u);
    const StrokeRecord r = draws[0].recordAs<StrokeRecord>();
    EXPECT_NEAR(r.origin[1], plan.Z.y + 0.4 * plan.Z.height, 1e-3);
    EXPECT_FLOAT_EQ(r.lineWidth, 2.0f);  // max(0.0045 × 300, 2)
    EXPECT_NEAR(draws[1].quad.originY, r.origin[1] - 20 + 0.18 * 20, 1e-3);
    // At its start the shape is grown by 0.015 S.
    EXPECT_TRUE(drawsOf(box, 1.0, 60, 20).empty());  // fade 0 at the very start
    draws = drawsOf(box, 1.05, 60, 20);
    const double e = smoothstep(0.2);
    EXPECT_NEAR(draws[0].recordAs<StrokeRecord>().origin[1], plan.Z.y + 0.4 * plan.Z.height - (1 - e) * 4.5, 1e-3);
    // A box 5 pixels below the canvas's top edge has its label below it.
    box.callout.rect = {0.2, (5 - plan.Z.y) / plan.Z.height, 0.3, 0.2};
    draws = drawsOf(box, 2, 60, 20);
    const StrokeRecord top = draws[0].recordAs<StrokeRecord>();
    ASSERT_NEAR(top.origin[1], 5, 1e-3);
    EXPECT_NEAR(draws[1].quad.originY, top.origin[1] + top.size[1] - 0.18 * 20, 1e-3);
}

TEST_F(CalloutPlanTest, ArrowsComeFromTheCanvasCentreTowardTheirPoint) {
    auto draws = drawsOf(calloutOf(CalloutKind::arrow, {0.2, 0.2}), 2, 50, 50);
    ASSERT_EQ(draws.size(), 2u);
    // A point in the upper left: the arrow comes from the lower right, its head on the point.
    EXPECT_EQ(std::get<OverlaySpriteCache::Arrow>(asked[0]).from, OverlaySpriteCache::ArrowFrom::lowerRight);
    const Point2 P = onCanvas({0.2, 0.2});
    const double pad = (50 - 0.14 * 300) / 2;
    EXPECT_NEAR(draws[0].quad.originX, P.x - pad, 1e-3);
    EXPECT_NEAR(draws[0].quad.originY, P.y - pad, 1e-3);
    asked.clear();
    drawsOf(calloutOf(CalloutKind::arrow, {0.8, 0.8}), 2, 50, 50);
    EXPECT_EQ(std::get<OverlaySpriteCache::Arrow>(asked[0]).from, OverlaySpriteCache::ArrowFrom::upperLeft);
}

TEST(CalloutRender, ABadgeAtAgeAQuarterSecondIsDrawnLarger) {
    QM_REQUIRE_GPU();
    OverlayPackage package;
    Project project = testing::plainProject();
    RenderScene scene = package.scene(project, testing::restingTrack(10));
    scene.callouts = {calloutOf(CalloutKind::badge, {0.5, 0.5})};
    const int W = 1280, H = 720;
    Compositor compositor(testing::context(), RenderQuality::performance, std::nullopt);
    // The width of the badge's white ring across its centre row.
    auto ringWidth = [&](double time) {
        const auto image = compositor.renderImage(scene, time, W, H, testing::solidPicture(640, 360, 0, 0, 0));
        if (!image) return -1;
        const FramePlan plan = testing::planOf(scene, time, W, H);
        const int y = static_cast<int>(plan.Z.midY());
        int first = -1, last = -1;
        for (int x = 0; x < W; ++x) {
            const Pixel p = pixelAt(*image, x, y);
            if (p.r > 128 && p.b > 128) {
                if (first < 0) first = x;
                last = x;
            }
        }
        return first < 0 ? 0 : last - first + 1;
    };
    const int disc = 36;  // round(0.05 × 720)
    EXPECT_NEAR(ringWidth(1.14), disc * 1.144, 2);
    EXPECT_NEAR(ringWidth(1.5), disc, 2);
}

}  // namespace
}  // namespace qm
