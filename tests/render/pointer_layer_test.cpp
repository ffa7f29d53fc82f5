// Click rings and the cursor: which clicks ring and how large, the cursor's size, hotspot,
// blur streak and mip level, and rendered frames where the cursor's hotspot lands on the
// sampled position and a ring circles its click.
#include <gtest/gtest.h>

#include <QPainter>

#include "render/overlay_records.hpp"
#include "render/pointer_layer.hpp"
#include "overlay_test_support.hpp"

namespace qm {
namespace {

using testing::OverlayPackage;
using testing::Pixel;
using testing::pixelAt;

std::vector<OutputClick> clicksAt(std::initializer_list<double> times) {
    std::vector<OutputClick> clicks;
    for (double t : times) clicks.push_back({t, 0.5, 0.5});
    return clicks;
}

class PointerTest : public ::testing::Test {
protected:
    OverlayPackage package{testing::PackageOptions{false, testing::someCursorEvents(), std::nullopt, {}}};
    Project project = testing::plainProject();
};

TEST_F(PointerTest, OnlyTheLastEightClicksOfHalfASecondRing) {
    project.look.cursor.clickEffect = ClickEffect::ripple;
    const RenderScene scene =
        package.scene(project, testing::restingTrack(10, clicksAt({1.0, 1.5, 1.55, 1.6, 1.65, 1.7, 1.75, 1.8, 1.85, 1.9})));
    const FramePlan plan = testing::planOf(scene, 2.0, 320, 180);
    // Ten clicks; the one at 1.0 is too old, and of the nine left only the last eight ring.
    const auto rings = clickRingDraws(scene, plan, 2.0);
    ASSERT_EQ(rings.size(), 8u);
    // The oldest drawn is 0.45 s old; a click exactly 0.5 s old would draw its last frame.
    const double k = pointScale(scene, plan) * project.look.cursor.size * 0.75;
    EXPECT_NEAR(rings.front().recordAs<RingRecord>().radius, (10 + 28 * 0.9) * k, 1e-3);
    const auto edge = clickRingDraws(scene, plan, 2.05);
    ASSERT_EQ(edge.size(), 8u);
    EXPECT_NEAR(edge.front().recordAs<RingRecord>().radius, 38 * k, 1e-3);
    EXPECT_NEAR(edge.front().recordAs<RingRecord>().color[3], 0.0f, 1e-9);

    project.look.cursor.clickEffect = ClickEffect::circle;
    const RenderScene circles = package.scene(project, testing::restingTrack(10, clicksAt({1.0})));
    const auto disc = clickRingDraws(circles, plan, 1.0);
    ASSERT_EQ(disc.size(), 1u);
    const RingRecord r = disc[0].recordAs<RingRecord>();
    EXPECT_NEAR(r.radius, 0.6 * 12 * k, 1e-3);
    EXPECT_EQ(r.thickness, 0);
    EXPECT_NEAR(r.color[3], 0.35 * 0.9, 1e-6);
    EXPECT_NEAR(r.color[0], r.color[3], 1e-6);  // white, premultiplied
    project.look.cursor.clickEffect = ClickEffect::none;
    EXPECT_TRUE(clickRingDraws(package.scene(project, testing::restingTrack(10, clicksAt({1.0}))), plan, 1.1).empty());
}

TEST_F(PointerTest, CursorSizeHotspotAndBlurStreak) {
    project.look.cursor.size = 2;
    const RenderScene scene = package.scene(project, testing::restingTrack(10));
    FramePlan plan = testing::planOf(scene, 1, 640, 360);
    const CursorSprite sprite{nullptr, {5, 3}, {28, 28}, nullptr};
    const double g = 2 * pointScale(scene, plan);
    ASSERT_GT(g, 1);
    auto draw = cursorDraw(scene, plan, sprite, 0);
    ASSERT_TRUE(draw);
    CursorRecord r = draw->recordAs<CursorRecord>();
    const Point2 R{plan.Z.x + 0.5 * plan.Z.width, plan.Z.y + 0.5 * plan.Z.height};
    EXPECT_NEAR(r.origin[0], R.x - 5 * g, 1e-3);
    EXPECT_NEAR(r.origin[1], R.y - 3 * g, 1e-3);
    EXPECT_NEAR(r.size[0], 28 * g, 1e-3);
    EXPECT_EQ(r.sampleCount, 1);
    EXPECT_EQ(r.blurStart[0], 0);
    EXPECT_EQ(r.blurEnd[0], 0);
    EXPECT_EQ(draw->sampler, LayerSampler::mipClamp);

    // The cursor moves 100 pixels within the shutter: a streak of 24 samples.
    plan.sampleA.curX = static_cast<float>(0.5 - 50 / plan.Z.width);
    plan.sampleB.curX = static_cast<float>(0.5 + 50 / plan.Z.width);
    draw = cursorDraw(scene, plan, sprite, 1.0);
    ASSERT_TRUE(draw);
    r = draw->recordAs<CursorRecord>();
    EXPECT_NEAR(r.blurStart[0], -50, 1e-2);
    EXPECT_NEAR(r.blurEnd[0], 50, 1e-2);
    EXPECT_EQ(r.sampleCount, 24);
    // The quad covers the whole streak.
    EXPECT_LE(draw->quad.originX, r.origin[0] - 50);

    // The touch marker: 24 points square around the position.
    project.look.cursor.type = CursorType::touch;
    const RenderScene touch = package.scene(project, testing::restingTrack(10));
    r = cursorDraw(touch, testing::planOf(touch, 1, 640, 360), sprite, 0)->recordAs<CursorRecord>();
    EXPECT_NEAR(r.size[0], 24 * g, 1e-3);
    EXPECT_NEAR(r.origin[0], R.x - 12 * g, 1e-3);
    EXPECT_EQ(r.touch, 1);
    EXPECT_EQ(r.mipBias, 0);

    // An invisible cursor draws nothing.
    const RenderScene hidden = package.scene(project, testing::trackOf(10, [](int) {
                                                 MotionSample s;
                                                 s.curAlpha = 0.0009f;
                                                 return s;
                                             }));
    EXPECT_FALSE(cursorDraw(hidden, testing::planOf(hidden, 1, 640, 360), sprite, 0));
}

// A 40 x 40 pixel cursor image (20 x 20 points) that is empty except for a red square centred
// on its hotspot at (6, 14) points.
QImage hotspotProbeImage() {
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.fillRect(QRect(8, 24, 8, 8), Qt::red);
    return image;
}

// A package whose cursor 7 is `image`, 20 x 20 points with its hotspot at (6, 14).
testing::PackageOptions probeCursorPackage(QImage image) {
    CursorCatalog::Entry entry;
    entry.id = 7;
    entry.file = "probe.png";
    entry.hotspot = {6, 14};
    entry.pointSize = {20, 20};
    entry.pixelScale = 2;
    entry.fingerprint = "probe";
    std::vector<CursorEvent> events = testing::someCursorEvents();
    events[0].cursorID = 7;
    return {false, events, entry, std::move(image)};
}

std::shared_ptr<const MotionTrack> probeCursorTrack() {
    return testing::trackOf(10, [](int) {
        MotionSample s;
        s.cursorID = 7;
        s.curX = 0.3f;
        s.curY = 0.6f;
        return s;
    });
}

TEST(PointerRender, TheCursorHotspotLandsOnTheSampledPosition) {
    QM_REQUIRE_GPU();
    OverlayPackage package(probeCursorPackage(hotspotProbeImage()));
    Project project = testing::plainProject();
    project.look.cursor.size = 2;
    const RenderScene scene = package.scene(project, probeCursorTrack());
    const int W = 640, H = 360;
    Compositor compositor(testing::context(), RenderQuality::performance, std::nullopt);
    const auto image = compositor.renderImage(scene, 1, W, H, testing::solidPicture(640, 360, 0, 0, 0));
    ASSERT_TRUE(image);
    double sx = 0, sy = 0, weight = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const Pixel p = pixelAt(*image, x, y);
            if (p.g > 40 || p.r < 2 * p.b + 20) continue;  // only the red square
            const double w = p.r;
            sx += w * (x + 0.5), sy += w * (y + 0.5), weight += w;
        }
    ASSERT_GT(weight, 255 * 20) << "no red square drawn";
    const FramePlan plan = testing::planOf(scene, 1, W, H);
    EXPECT_NEAR(sx / weight, plan.Z.x + 0.3 * plan.Z.width, 0.75);
    EXPECT_NEAR(sy / weight, plan.Z.y + 0.6 * plan.Z.height, 0.75);
}

TEST(PointerRender, ANewRecordingGetsItsOwnCursorImages) {
    QM_REQUIRE_GPU();
    // Two recordings whose cursor 7 differs: red in the first, blue in the second.
    QImage blue = hotspotProbeImage();
    blue.fill(Qt::transparent);
    {
        QPainter painter(&blue);
        painter.fillRect(QRect(8, 24, 8, 8), Qt::blue);
    }
    OverlayPackage first(probeCursorPackage(hotspotProbeImage()));
    OverlayPackage second(probeCursorPackage(blue));
    Project project = testing::plainProject();
    project.look.cursor.size = 2;
    Compositor compositor(testing::context(), RenderQuality::performance, std::nullopt);
    const RenderScene a = first.scene(project, probeCursorTrack());
    const RenderScene b = second.scene(project, probeCursorTrack());
    const FramePlan plan = testing::planOf(a, 1, 640, 360);
    const int x = static_cast<int>(plan.Z.x + 0.3 * plan.Z.width), y = static_cast<int>(plan.Z.y + 0.6 * plan.Z.height);
    const auto black = testing::solidPicture(640, 360, 0, 0, 0);
    const auto redFrame = compositor.renderImage(a, 1, 640, 360, black);
    const auto blueFrame = compositor.renderImage(b, 1, 640, 360, black);
    ASSERT_TRUE(redFrame && blueFrame);
    EXPECT_GT(pixelAt(*redFrame, x, y).r, 200);
    EXPECT_GT(pixelAt(*blueFrame, x, y).b, 200);
    EXPECT_LT(pixelAt(*blueFrame, x, y).r, 20);
}

TEST_F(PointerTest, ARingCirclesItsClickDuringItsAnimation) {
    QM_REQUIRE_GPU();
    project.look.cursor.clickEffect = ClickEffect::ripple;
    project.look.cursor.clickEffectColor = {1, 1, 1, 1};
    project.look.cursor.hidden = false;
    std::vector<OutputClick> clicks{{1.0, 0.3, 0.4}};
    // The cursor itself is far away, so only the ring shows near the click.
    const RenderScene scene = package.scene(project, testing::trackOf(10, [](int) {
                                                MotionSample s;
                                                s.curX = 0.9f;
                                                s.curY = 0.9f;
                                                return s;
                                            }, clicks));
    const int W = 640, H = 360;
    Compositor compositor(testing::context(), RenderQuality::performance, std::nullopt);
    const auto image = compositor.renderImage(scene, 1.2, W, H, testing::solidPicture(640, 360, 0, 0, 0));
    ASSERT_TRUE(image);
    const FramePlan plan = testing::planOf(scene, 1.2, W, H);
    const double k = pointScale(scene, plan) * project.look.cursor.size * 0.75;
    const double radius = (10 + 28 * 0.4) * k;
    const Point2 C{plan.Z.x + 0.3 * plan.Z.width, plan.Z.y + 0.4 * plan.Z.height};
    // The brightest pixel around a point, so the probe does not depend on where the ring's
    // thin line falls between pixel centres.
    auto luma = [&](double x, double y) {
        int best = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const Pixel p = pixelAt(*image, static_cast<int>(x) + dx, static_cast<int>(y) + dy);
                best = std::max(best, (p.r + p.g + p.b) / 3);
            }
        return best;
    };
    // Bright on the ring on all four sides, dark at its centre and halfway out.
    const int expected = static_cast<int>(255 * 0.8 * 0.6);
    for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
        EXPECT_GT(luma(C.x + dx * radius, C.y + dy * radius), expected / 2) << dx << "," << dy;
    }
    EXPECT_LT(luma(C.x, C.y), 8);
    EXPECT_LT(luma(C.x + radius / 2, C.y), 8);
    // After the animation the ring is gone.
    const auto later = compositor.renderImage(scene, 1.6, W, H, testing::solidPicture(640, 360, 0, 0, 0));
    ASSERT_TRUE(later);
    EXPECT_LT(pixelAt(*later, int(C.x + radius), int(C.y)).r, 8);
}

}  // namespace
}  // namespace qm
