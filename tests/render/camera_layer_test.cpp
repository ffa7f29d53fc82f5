// The camera bubble: which part of the camera picture fills it, its record (look, cut-out,
// shadow), and rendered frames where the bubble sits at the layout's placement with its
// rounded corners and mirrored picture.
#include <gtest/gtest.h>

#include "render/camera_layer.hpp"
#include "render/overlay_records.hpp"
#include "overlay_test_support.hpp"

namespace qm {
namespace {

using testing::near;
using testing::OverlayPackage;
using testing::Pixel;
using testing::pixelAt;

TEST(CameraLayer, TheCameraPictureFillsTheBubbleAndFollowsTheFace) {
    const Rect2 centred = cameraSourceRect({1920, 1080}, {200, 200}, std::nullopt);
    EXPECT_NEAR(centred.width, 0.5625, 1e-9);
    EXPECT_NEAR(centred.height, 1, 1e-9);
    EXPECT_NEAR(centred.x, (1 - 0.5625) / 2, 1e-9);
    // A face near the left edge: a closer crop whose centre stays inside the picture.
    const Rect2 face = cameraSourceRect({1920, 1080}, {200, 200}, Point2{0.1, 0.5});
    EXPECT_NEAR(face.width, 0.5625 / 1.3, 1e-9);
    EXPECT_NEAR(face.x + face.width / 2, 0.5625 / 1.3 / 2, 1e-9);
    EXPECT_NEAR(face.x, 0, 1e-9);
    // A bubble wider than the camera takes the full width and part of the height.
    const Rect2 wide = cameraSourceRect({640, 480}, {400, 100}, std::nullopt);
    EXPECT_NEAR(wide.width, 1, 1e-9);
    EXPECT_NEAR(wide.height, (4.0 / 3.0) / 4.0, 1e-9);
}

TEST(CameraLayer, LooksCutOutsAndShadows) {
    CameraPlacement placement{{100, 50, 80, 80}, 40, 0.8, false};
    CameraSettings settings;
    settings.look = CameraLook::none;
    settings.lookStrength = 0.7;
    settings.mirror = true;
    const Size2 camera{320, 180};
    auto draws = cameraDraws(placement, settings, camera, {}, false, std::nullopt, 400, 300);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].pipeline, "shadow_fs");
    const ShadowRecord shadow = draws[0].recordAs<ShadowRecord>();
    EXPECT_FLOAT_EQ(shadow.origin[1], static_cast<float>(50 + 0.006 * 300));
    EXPECT_FLOAT_EQ(shadow.color[3], static_cast<float>(0.8 * 0.35));
    CameraRecord r = draws[1].recordAs<CameraRecord>();
    EXPECT_EQ(r.strength, 0);  // the look `none` grades nothing, whatever the strength
    EXPECT_EQ(r.mirror, 1);
    EXPECT_EQ(r.cornerRadius, 40);
    EXPECT_FLOAT_EQ(r.alpha, 0.8f);
    EXPECT_FLOAT_EQ(r.texel[0], 1.0f / 320);

    settings.look = CameraLook::warm;
    settings.cutout = true;
    // Cut-out asked for but no person mask: the rounded bubble with its shadow.
    draws = cameraDraws(placement, settings, camera, {}, false, std::nullopt, 400, 300);
    ASSERT_EQ(draws.size(), 2u);
    r = draws[1].recordAs<CameraRecord>();
    EXPECT_EQ(r.cutout, 0);
    EXPECT_EQ(r.cornerRadius, 40);
    EXPECT_FLOAT_EQ(r.strength, 0.7f);
    EXPECT_FLOAT_EQ(r.grade[0], 1.08f);
    EXPECT_FLOAT_EQ(r.grade[1], 0.06f);
    // With a mask: square corners, no shadow.
    draws = cameraDraws(placement, settings, camera, {}, true, std::nullopt, 400, 300);
    ASSERT_EQ(draws.size(), 1u);
    r = draws[0].recordAs<CameraRecord>();
    EXPECT_EQ(r.cutout, 1);
    EXPECT_EQ(r.cornerRadius, 0);
    // A full-bleed camera has no shadow.
    placement.isFullBleed = true;
    settings.cutout = false;
    EXPECT_EQ(cameraDraws(placement, settings, camera, {}, false, std::nullopt, 400, 300).size(), 1u);
    // A bubble off the canvas draws nothing.
    placement = {{500, 50, 80, 80}, 40, 1, false};
    EXPECT_TRUE(cameraDraws(placement, settings, camera, {}, false, std::nullopt, 400, 300).empty());
}

// A camera picture whose left half is red and right half blue.
PixelBufferRef halves(int width, int height) {
    auto picture = std::make_shared<PixelBuffer>(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = picture->row(y) + x * 4;
            const bool left = x < width / 2;
            p[0] = left ? 0 : 255, p[1] = 0, p[2] = left ? 255 : 0, p[3] = 255;
        }
    return picture;
}

TEST(CameraRender, TheBubbleSitsAtItsPlacementRoundedAndMirrored) {
    QM_REQUIRE_GPU();
    OverlayPackage package(testing::PackageOptions{true, {}, std::nullopt, {}});
    Project project = testing::plainProject();
    project.look.camera.size = 0.4;
    project.look.camera.roundness = 0.5;
    const int W = 480, H = 270;
    const PixelBufferRef screen = testing::solidPicture(640, 360, 0, 255, 0);
    auto renderWith = [&](bool mirror, const PixelBufferRef& camera) {
        project.look.camera.mirror = mirror;
        const RenderScene scene = package.scene(project, testing::restingTrack(10));
        Compositor compositor(testing::context(), RenderQuality::performance, std::nullopt);
        auto image = compositor.renderImage(scene, 1, W, H, screen, camera);
        return std::pair{image ? *image : QImage(), testing::planOf(scene, 1, W, H)};
    };
    const auto [mirrored, plan] = renderWith(true, halves(320, 180));
    ASSERT_FALSE(mirrored.isNull());
    ASSERT_TRUE(plan.layout.camera);
    const CameraPlacement& bubble = *plan.layout.camera;
    const Rect2& b = bubble.rect;
    ASSERT_GT(bubble.radius, 8);
    // Mirrored: the camera's right (blue) half shows on the bubble's left.
    EXPECT_TRUE(near(pixelAt(mirrored, int(b.x + 0.25 * b.width), int(b.midY())), {0, 0, 255, 255}, 2));
    EXPECT_TRUE(near(pixelAt(mirrored, int(b.x + 0.75 * b.width), int(b.midY())), {255, 0, 0, 255}, 2));
    // The edges are the placement's: just inside is camera, just outside is not.
    EXPECT_EQ(pixelAt(mirrored, int(b.x) + 2, int(b.midY())).g, 0);
    EXPECT_GT(pixelAt(mirrored, int(b.x) - 3, int(b.midY())).g, 20);
    EXPECT_EQ(pixelAt(mirrored, int(b.midX()), int(b.y) + 2).g, 0);
    // Rounded corners: the corner pixel shows what lies behind, a radius in shows camera.
    const Pixel corner = pixelAt(mirrored, int(b.x) + 1, int(b.y) + 1);
    EXPECT_TRUE(corner.r < 60 && corner.b < 120) << corner;
    const double inset = bubble.radius * (1 - 1 / std::sqrt(2.0)) + 2;
    const Pixel rounded = pixelAt(mirrored, int(b.x + inset), int(b.y + inset));
    EXPECT_GT(rounded.b, 200) << rounded;

    const auto [plain, samePlan] = renderWith(false, halves(320, 180));
    EXPECT_TRUE(near(pixelAt(plain, int(b.x + 0.25 * b.width), int(b.midY())), {255, 0, 0, 255}, 2));
    // Without a camera frame nothing of the camera is drawn.
    const auto [none, noPlan] = renderWith(false, nullptr);
    const Pixel behind = pixelAt(none, int(b.x + 0.25 * b.width), int(b.midY()));
    EXPECT_TRUE(behind.r < 60 && behind.b < 120) << behind;
}

}  // namespace
}  // namespace qm
