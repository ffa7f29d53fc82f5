// The compositor's base frame: the per-frame values (shutter, samples and their guards,
// layout, scissor, resampling) computed without the GPU, and rendered pixels of small
// canvases: background, shadow, the rounded, cropped, inset recording and the placeholder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/motion/canvas.hpp"
#include "render/background_provider.hpp"
#include "render/compositor.hpp"
#include "render/gpu_context.hpp"
#include "render/texture_upload.hpp"
#include "platform/gpu/gpu_render_pass.hpp"
#include "render/scene_builder.hpp"
#include "support/render_test_support.hpp"

namespace qm {
namespace {

using testing::near;
using testing::Pixel;
using testing::pixelAt;
using testing::TempFolder;
using testing::videoTrack;

// A motion track at 120 samples a second whose sample i comes from `make(i)`.
std::shared_ptr<const MotionTrack> trackOf(double duration, const std::function<MotionSample(int)>& make,
                                           std::optional<MotionKey> key = std::nullopt) {
    std::vector<MotionSample> samples;
    for (int i = 0; i <= static_cast<int>(duration * 120); ++i) samples.push_back(make(i));
    return std::make_shared<MotionTrack>(std::move(samples), std::vector<OutputClick>{}, duration, std::move(key));
}

std::shared_ptr<const MotionTrack> restingTrack(double duration) {
    return trackOf(duration, [](int) { return MotionSample{}; });
}

class CompositorTest : public ::testing::Test {
protected:
    void SetUp() override { assets = makeAssets(false); }

    std::shared_ptr<const RecordingAssets> makeAssets(bool withCamera) {
        ProjectPackage package(folder.path() / (withCamera ? "Camera.qmproj" : "Demo.qmproj"));
        package.createDirectories();
        RecordingManifest::Source source;
        source.pixelSize = {640, 360};
        source.pointSize = {640, 360};
        RecordingManifest::Tracks tracks;
        tracks.screen = videoTrack("screen.mov");
        if (withCamera) tracks.camera = videoTrack("camera.mov");
        package.saveManifest(RecordingManifest(RecordingManifest::State::finished, 10, source, tracks, {}));
        return std::make_shared<RecordingAssets>(package);
    }

    std::shared_ptr<const RenderScene> sceneOf(const Project& project, std::shared_ptr<const MotionTrack> motion) {
        return SceneBuilder::makeScene(project, assets, std::move(motion), {}, {});
    }

    static Project blurredProject() {
        Project project("Demo", 10);
        project.look.animation.motionBlurEnabled = true;
        project.look.animation.motionBlurStrength = 1;
        project.look.animation.blurZoom = 1;
        project.look.animation.blurPan = 1;
        return project;
    }

    TempFolder folder;
    std::shared_ptr<const RecordingAssets> assets;
};

// ---- Per-frame values ----------------------------------------------------------------------

TEST_F(CompositorTest, ShutterOpensOnlyForQualityFramesOutsideGIFs) {
    auto scene = sceneOf(blurredProject(), restingTrack(10));
    const Size2 recording{640, 360};
    FramePlan plan = planFrame(*scene, 2, 320, 180, {RenderQuality::quality, false, false}, recording);
    EXPECT_DOUBLE_EQ(plan.shutter, 1.0 / 30.0);
    // The shutter is open, but nothing moves: one moment, drawn by the still frame's filter.
    EXPECT_EQ(plan.screen.sampleCount, 1);
    EXPECT_EQ(plan.screenVariant, plan.screen.filter);
    plan = planFrame(*scene, 2, 320, 180, {RenderQuality::performance, false, false}, recording);
    EXPECT_EQ(plan.shutter, 0);
    EXPECT_EQ(plan.screen.sampleCount, 1);
    plan = planFrame(*scene, 2, 320, 180, {RenderQuality::quality, true, false}, recording);
    EXPECT_EQ(plan.screen.sampleCount, 1);
    EXPECT_EQ(plan.rectA, plan.Z);
}

TEST_F(CompositorTest, ShutterSamplesStayInsideTheTrack) {
    // The cursor moves right at 0.12 of the frame per second.
    auto motion = trackOf(10, [](int i) {
        MotionSample s;
        s.curX = static_cast<float>(0.1 + 0.001 * i);
        return s;
    });
    auto scene = sceneOf(blurredProject(), motion);
    FramePlan plan = planFrame(*scene, 0, 320, 180, {}, Size2{640, 360});
    EXPECT_EQ(plan.sampleA, motion->sampleAt(0));
    EXPECT_EQ(plan.sampleB, motion->sampleAt(1.0 / 60.0));
    plan = planFrame(*scene, 10, 320, 180, {}, Size2{640, 360});
    EXPECT_EQ(plan.sampleB, motion->sampleAt(10));
    EXPECT_EQ(plan.sampleA, motion->sampleAt(10 - 1.0 / 60.0));
}

TEST_F(CompositorTest, JumpsOfTheCameraOrCursorAreNotSmeared) {
    auto jump = [](double scaleAfter, float cursorAfter) {
        return trackOf(10, [=](int i) {
            MotionSample s;
            s.camScale = i < 600 ? 1.0f : static_cast<float>(scaleAfter);
            s.camX = 0.3f;
            s.curX = i < 600 ? 0.1f : cursorAfter;
            return s;
        });
    };
    // At 5 s the shutter spans a change from 1 to 2 (more than e^0.3): one rectangle.
    auto cut = sceneOf(blurredProject(), jump(2.0, 0.6f));
    FramePlan plan = planFrame(*cut, 5, 320, 180, {}, Size2{640, 360});
    EXPECT_EQ(plan.rectA, plan.rectB);
    // Equal moments average to one: the still frame's filter draws it.
    EXPECT_EQ(plan.screen.sampleCount, 1);
    EXPECT_EQ(plan.screenVariant, plan.screen.filter);
    EXPECT_FLOAT_EQ(plan.sampleA.curX, plan.sample.curX);
    EXPECT_FLOAT_EQ(plan.sampleB.curX, plan.sample.curX);
    // A change from 1 to 1.2 is smeared, and so is a short cursor move.
    auto smooth = sceneOf(blurredProject(), jump(1.2, 0.2f));
    plan = planFrame(*smooth, 5, 320, 180, {}, Size2{640, 360});
    EXPECT_NE(plan.rectA, plan.rectB);
    EXPECT_LT(plan.rectA.width, plan.rectB.width);
    EXPECT_EQ(plan.screenVariant, screenMotionBlurVariant);
    EXPECT_EQ(plan.screen.sampleCount, shutterSampleCount(plan.rectA, plan.rectB));
    EXPECT_GT(plan.screen.sampleCount, 1);
    EXPECT_FLOAT_EQ(plan.sampleA.curX, 0.1f);
    EXPECT_FLOAT_EQ(plan.sampleB.curX, 0.2f);
}

TEST(FramePlan, ShutterMomentsFollowTheDistanceTravelled) {
    struct Case {
        Rect2 a, b;
        int samples;
    };
    const Rect2 at{100, 50, 400, 225};
    const double nan = std::nan("");
    for (const Case& c : {
             Case{at, at, 1},
             // A held zoom that follows the cursor drifts by fractions of a pixel: still.
             {at, {100.4, 50.3, 400.5, 225.2}, 1},
             {at, {99.1, 50, 400.9, 225}, 1},
             // A pixel of travel of any corner is a move; about one moment per 4 pixels.
             {at, {101, 50, 400, 225}, 2},
             {at, {100, 50, 400, 226}, 2},
             {at, {104, 50, 400, 225}, 2},
             {at, {100, 50, 404.5, 225}, 3},
             {at, {84, 50, 400, 225}, 5},
             // A fast zoom is capped.
             {at, {-800, -500, 2200, 1300}, maxShutterSamples},
             {at, {nan, 50, 400, 225}, 1},
         }) {
        EXPECT_EQ(shutterSampleCount(c.a, c.b), c.samples) << c.b.x << " " << c.b.y << " " << c.b.width << " " << c.b.height;
        EXPECT_EQ(shutterSampleCount(c.b, c.a), c.samples);
    }
}

TEST_F(CompositorTest, AHeldZoomThatDriftsBelowAPixelTakesOneMoment) {
    // Zoomed 2.9 times, the focus creeping by a hundred-thousandth of the frame per sample:
    // the rectangles at the shutter's ends differ, but by less than a pixel.
    auto drifting = trackOf(10, [](int i) {
        MotionSample s;
        s.camScale = 2.9f;
        s.camX = static_cast<float>(0.4 + 0.00001 * i);
        s.camY = 0.5f;
        return s;
    });
    auto scene = sceneOf(blurredProject(), drifting);
    FramePlan plan = planFrame(*scene, 5, 1280, 720, {}, Size2{640, 360});
    ASSERT_NE(plan.rectA, plan.rectB);
    EXPECT_EQ(plan.screen.sampleCount, 1);
    EXPECT_EQ(plan.screenVariant, screenMotionBlurVariant);
}

TEST_F(CompositorTest, RestCameraIgnoresTheZoom) {
    Project project("Demo", 10);
    MotionKey key;
    key.fit.baseScale = 1.25;
    auto zoomed = trackOf(10, [](int) {
        MotionSample s;
        s.camScale = 2;
        s.camX = 0.2f;
        return s;
    }, key);
    auto scene = sceneOf(project, zoomed);
    FramePlan plan = planFrame(*scene, 1, 320, 180, {RenderQuality::quality, false, true}, Size2{640, 360});
    EXPECT_FLOAT_EQ(plan.sample.camScale, 1.25f);
    EXPECT_FLOAT_EQ(plan.sample.camX, 0.5f);
    EXPECT_FLOAT_EQ(plan.sampleB.camY, 0.5f);
}

TEST_F(CompositorTest, ShadowAndRecordingFollowTheZoomedFrame) {
    Project project("Demo", 10);
    project.look.shadow = {true, 90, 0.05, 0.02, 0.5};
    project.look.inset = 0.02;
    project.look.insetColor = {1, 0, 0, 0.5};
    auto scene = sceneOf(project, restingTrack(10));
    FramePlan plan = planFrame(*scene, 1, 400, 200, {}, Size2{640, 360});
    const Rect2 Z = plan.Z;
    ASSERT_GT(Z.width, 0);
    EXPECT_NEAR(plan.shadow.origin[0], Z.x, 1e-4);
    EXPECT_NEAR(plan.shadow.origin[1], Z.y + 0.05 * 200, 1e-4);
    EXPECT_FLOAT_EQ(plan.shadow.color[3], 0.5f);
    EXPECT_FLOAT_EQ(plan.shadow.blurRadius, 4.0f);
    ASSERT_TRUE(plan.shadowQuad);
    EXPECT_EQ(plan.shadowQuad->originY, static_cast<float>(Z.y + 10 - 14));
    EXPECT_LE(plan.shadowQuad->originY + plan.shadowQuad->height, 200.0f);
    ASSERT_TRUE(plan.screenQuad);
    EXPECT_FLOAT_EQ(plan.screenQuad->width, static_cast<float>(Z.width));
    EXPECT_FLOAT_EQ(plan.screen.insetColor[0], 0.5f);
    EXPECT_FLOAT_EQ(plan.screen.insetWidth, static_cast<float>(0.02 * 200));
    EXPECT_FLOAT_EQ(plan.screen.frameAlpha, 1.0f);
    EXPECT_TRUE(plan.drawsFrameOverlays());
    // Without a recording texture there is nothing to draw for the recording.
    EXPECT_FALSE(planFrame(*scene, 1, 400, 200, {}, std::nullopt).screenQuad);
}

TEST_F(CompositorTest, AFullScreenCameraHidesTheRecordingAndItsOverlays) {
    assets = makeAssets(true);
    Project project("Demo", 10);
    LayoutSegment fullscreen;
    fullscreen.start = 0;
    fullscreen.end = 10;
    fullscreen.layout = CameraLayout::fullscreen;
    project.layouts = {fullscreen};
    auto scene = sceneOf(project, restingTrack(10));
    FramePlan plan = planFrame(*scene, 5, 320, 180, {}, Size2{640, 360});
    EXPECT_LE(plan.layout.frameAlpha, 0.001);
    EXPECT_FALSE(plan.shadowQuad);
    EXPECT_FALSE(plan.screenQuad);
    EXPECT_FALSE(plan.drawsFrameOverlays());
}

TEST(FramePlan, ResamplingFollowsTheDisplayScale) {
    struct Case {
        double scale;
        int filter;
        float sharpen;
    };
    for (Case c : {Case{0.3, 3, 0}, {0.4, 1, 0}, {0.74, 1, 0}, {0.75, 0, 0}, {1.05, 0, 0}, {1.2, 2, 0}, {2.5, 2, 0.25f},
                   {4, 2, 0.5f}}) {
        auto [filter, sharpen] = resamplingFor(c.scale, RenderQuality::quality);
        EXPECT_EQ(filter, c.filter) << c.scale;
        EXPECT_FLOAT_EQ(sharpen, c.sharpen) << c.scale;
    }
    EXPECT_EQ(resamplingFor(0.3, RenderQuality::performance), (std::pair<int, float>{0, 0.0f}));
    EXPECT_EQ(resamplingFor(2.5, RenderQuality::performance), (std::pair<int, float>{0, 0.0f}));
}

TEST(FramePlan, ScissorsAreClampedToTheCanvasOrDropped) {
    EXPECT_EQ(clampedScissor(std::nullopt, 100, 50), std::nullopt);
    EXPECT_EQ(clampedScissor(Rect2{120, 0, 40, 50}, 100, 50), std::nullopt);
    EXPECT_EQ(clampedScissor(Rect2{-10, -5, 300, 30}, 100, 50), (PixelRect{0, 0, 100, 25}));
    EXPECT_EQ(clampedScissor(Rect2{10.7, 2.9, 20.6, 10.5}, 100, 50), (PixelRect{10, 2, 20, 10}));
    EXPECT_EQ(clampedScissor(Rect2{10, 10, 0.2, 5}, 100, 50), (PixelRect{10, 10, 1, 5}));
}

TEST(FramePlan, RectsAroundAHoleCoverTheRestExactlyOnce) {
    struct Case {
        PixelRect area;
        std::optional<PixelRect> hole;
        std::size_t parts;
    };
    for (const Case& c : {
             Case{{0, 0, 12, 8}, std::nullopt, 1},
             {{0, 0, 12, 8}, PixelRect{3, 2, 5, 4}, 4},
             {{0, 0, 12, 8}, PixelRect{0, 0, 12, 3}, 1},     // along the top edge
             {{0, 0, 12, 8}, PixelRect{-4, -4, 30, 30}, 0},  // covers everything
             {{0, 0, 12, 8}, PixelRect{20, 0, 5, 5}, 1},     // outside
             {{2, 1, 6, 5}, PixelRect{0, 3, 5, 1}, 3},       // overlapping one side
             {{0, 0, 12, 8}, PixelRect{4, 4, 0, 3}, 1},      // empty
             {{0, 0, 0, 8}, PixelRect{1, 1, 2, 2}, 0},
         }) {
        const std::vector<PixelRect> parts = rectsAround(c.area, c.hole);
        EXPECT_EQ(parts.size(), c.parts);
        for (int y = -5; y < 20; ++y)
            for (int x = -5; x < 20; ++x) {
                auto inside = [&](const PixelRect& r) { return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height; };
                const bool wanted = inside(c.area) && !(c.hole && inside(*c.hole));
                const auto covered = std::count_if(parts.begin(), parts.end(), inside);
                ASSERT_EQ(covered, wanted ? 1 : 0) << x << "," << y;
            }
    }
}

TEST_F(CompositorTest, TheRecordingHidesBackgroundAndShadowOnlyWhereItIsOpaque) {
    Project project("Demo", 10);
    project.look.cornerRadius = 0.05;
    project.look.inset = 0.02;
    project.look.insetColor = {1, 1, 1, 0.5};
    auto scene = sceneOf(project, restingTrack(10));
    FramePlan plan = planFrame(*scene, 1, 400, 200, {}, Size2{640, 360});
    ASSERT_TRUE(plan.opaqueRecording);
    const PixelRect hole = *plan.opaqueRecording;
    // Inside the frame by more than its corner radius and inset.
    const double margin = plan.screen.cornerRadius + plan.screen.insetWidth;
    EXPECT_GE(hole.x, plan.Z.x + margin);
    EXPECT_GE(hole.y, plan.Z.y + margin);
    EXPECT_LE(hole.x + hole.width, plan.Z.maxX() - margin);
    EXPECT_LE(hole.y + hole.height, plan.Z.maxY() - margin);
    EXPECT_GT(hole.width, plan.Z.width * 0.7);

    // A frame fading in or out lets everything beneath show.
    LayoutSegment fullscreen;
    fullscreen.start = 0;
    fullscreen.end = 10;
    fullscreen.layout = CameraLayout::fullscreen;
    assets = makeAssets(true);
    Project fading = project;
    fading.layouts = {fullscreen};
    auto fadingScene = sceneOf(fading, restingTrack(10));
    for (double t : {0.0, 0.1, 0.2, 5.0}) {
        const FramePlan p = planFrame(*fadingScene, t, 400, 200, {}, Size2{640, 360});
        if (p.screen.frameAlpha < 1.0f) {
            EXPECT_FALSE(p.opaqueRecording) << t;
        }
    }
    // Without a recording there is nothing opaque.
    EXPECT_FALSE(planFrame(*scene, 1, 400, 200, {}, std::nullopt).opaqueRecording);
}

// ---- Rendered pixels -------------------------------------------------------------------------

// A picture of the given size in four coloured quadrants: top-left red, top-right green,
// bottom-left blue, bottom-right white.
PixelBufferRef quadrants(int width, int height) {
    auto picture = std::make_shared<PixelBuffer>(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = picture->row(y) + x * 4;
            const bool right = x >= width / 2, bottom = y >= height / 2;
            const std::uint8_t r = (!bottom && !right) || (bottom && right) ? 255 : 0;
            const std::uint8_t g = (!bottom && right) || (bottom && right) ? 255 : 0;
            const std::uint8_t b = bottom ? 255 : 0;
            p[0] = b;
            p[1] = g;
            p[2] = r;
            p[3] = 255;
        }
    return picture;
}

TEST_F(CompositorTest, DrawsTheBackgroundShadowAndRoundedRecording) {
    QM_REQUIRE_GPU();
    Project project("Demo", 10);
    project.look.shadow = {true, 90, 0.03, 0.03, 0.8};
    project.look.cornerRadius = 0.06;
    auto scene = sceneOf(project, restingTrack(10));
    Compositor compositor(testing::context(), RenderQuality::quality, std::nullopt);
    const int W = 320, H = 180;
    auto image = compositor.renderImage(*scene, 1, W, H, quadrants(640, 360));
    ASSERT_TRUE(image);
    const FramePlan plan = planFrame(*scene, 1, W, H, {}, Size2{640, 360});
    const Rect2 Z = plan.Z;
    const QImage background = BackgroundProvider::paint(project.look.background, W, H);

    // The canvas corners show the wallpaper painted on the CPU.
    for (auto [x, y] : {std::pair{0, 0}, {W - 1, 0}, {0, H - 1}, {W - 1, H - 1}}) {
        EXPECT_TRUE(near(pixelAt(*image, x, y), pixelAt(background, x, y), 2)) << x << "," << y;
    }
    // Each quadrant of the recording lands in its quadrant of the frame, top side up.
    auto at = [&](double fx, double fy) {
        return pixelAt(*image, static_cast<int>(Z.x + fx * Z.width), static_cast<int>(Z.y + fy * Z.height));
    };
    EXPECT_TRUE(near(at(0.25, 0.25), {255, 0, 0, 255}, 2)) << at(0.25, 0.25);
    EXPECT_TRUE(near(at(0.75, 0.25), {0, 255, 0, 255}, 2)) << at(0.75, 0.25);
    EXPECT_TRUE(near(at(0.25, 0.75), {0, 0, 255, 255}, 2)) << at(0.25, 0.75);
    EXPECT_TRUE(near(at(0.75, 0.75), {255, 255, 255, 255}, 2)) << at(0.75, 0.75);
    // Rounded corners: the frame's very corner pixel is not the recording's red.
    const Pixel corner = pixelAt(*image, static_cast<int>(Z.x), static_cast<int>(Z.y));
    EXPECT_LT(corner.r, 200) << corner;
    // The shadow darkens the background just below the frame.
    const int belowY = static_cast<int>(Z.maxY()) + 3;
    const int midX = static_cast<int>(Z.midX());
    ASSERT_LT(belowY, H);
    const Pixel shaded = pixelAt(*image, midX, belowY);
    const Pixel bare = pixelAt(background, midX, belowY);
    EXPECT_LT(shaded.r + shaded.g + shaded.b, bare.r + bare.g + bare.b - 20) << shaded << " vs " << bare;
}

// Background and shadow drawn in full under the recording, in one pass: what the compositor
// must still show where it leaves out what the recording covers.
QImage fullyLayeredBase(const Compositor& compositor, BackgroundProvider& backgrounds, const RenderScene& scene,
                        const FramePlan& plan, const PixelBufferRef& picture) {
    const GpuContext& context = compositor.context();
    gpu::Texture target(plan.W, plan.H, context.colorFormat());
    gpu::Texture recording(picture->width, picture->height, gpu::PixelFormat::bgra8);
    recording.upload(picture->bytes.data(), static_cast<int>(picture->bytesPerRow));
    auto background = backgrounds.texture(scene.project.look.background, plan.W, plan.H);
    {
        gpu::RenderPass pass(target, std::array<float, 4>{0, 0, 0, 1});
        const gpu::QuadRecord canvas{0, 0, float(plan.W), float(plan.H), float(plan.W), float(plan.H)};
        pass.draw(*context.pipeline("bg_fs"), gpu::Blend::premultiplied, canvas, nullptr, 0,
                  {{background.get(), &context.linearClamp()}});
        if (plan.scissor) pass.setScissor(plan.scissor->x, plan.scissor->y, plan.scissor->width, plan.scissor->height);
        if (plan.shadowQuad) {
            pass.draw(*context.pipeline("shadow_fs"), gpu::Blend::premultiplied, *plan.shadowQuad, &plan.shadow,
                      sizeof plan.shadow);
        }
        pass.draw(*context.pipeline("screen_fs", plan.screenVariant), gpu::Blend::premultiplied, *plan.screenQuad,
                  &plan.screen, sizeof plan.screen, {{&recording, &context.linearClamp()}});
    }
    return readTexture(target);
}

TEST_F(CompositorTest, LeavingOutWhatTheRecordingCoversChangesNoPixel) {
    QM_REQUIRE_GPU();
    Project still("Demo", 10);
    still.look.shadow = {true, 60, 0.03, 0.04, 0.8};
    still.look.cornerRadius = 0.08;
    still.look.inset = 0.03;
    still.look.insetColor = {1, 1, 1, 0.4};
    Project blurred = blurredProject();
    blurred.look.shadow = still.look.shadow;
    blurred.look.cornerRadius = 0.08;
    // Zooming in from 1 to 1.6 about a point left of centre: a moving, smeared frame.
    auto zooming = trackOf(10, [](int i) {
        MotionSample s;
        s.camScale = static_cast<float>(1.0 + 0.6 * std::min(i, 240) / 240.0);
        s.camX = 0.35f;
        return s;
    });
    struct Case {
        const char* name;
        Project project;
        std::shared_ptr<const MotionTrack> motion;
        double time;
        int pictureWidth;  // 640 is reduced, 160 enlarged (bicubic, sharpened when zoomed in)
    };
    for (const Case& c : {Case{"still", still, restingTrack(10), 1, 640}, Case{"zooming", blurred, zooming, 1, 640},
                          Case{"zoomed in", blurred, zooming, 3, 640}, Case{"enlarged", still, restingTrack(10), 1, 160},
                          Case{"enlarged zoomed in", blurred, zooming, 3, 160}}) {
        auto scene = sceneOf(c.project, c.motion);
        const int W = 320, H = 180;
        const PixelBufferRef picture = quadrants(c.pictureWidth, c.pictureWidth * 9 / 16);
        const FramePlan plan =
            planFrame(*scene, c.time, W, H, {}, Size2{double(c.pictureWidth), double(c.pictureWidth * 9 / 16)});
        ASSERT_TRUE(plan.opaqueRecording) << c.name;
        ASSERT_TRUE(plan.screenQuad) << c.name;
        // The shaders' own drawing, on any GPU.
        Compositor compositor(testing::context(), RenderQuality::quality, std::nullopt);
        compositor.setCompositingPath(CompositingPath::gpu);
        auto image = compositor.renderImage(*scene, c.time, W, H, picture);
        ASSERT_TRUE(image) << c.name;
        const QImage expected = fullyLayeredBase(compositor, compositor.backgrounds(), *scene, plan, picture);
        int differing = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (!near(pixelAt(*image, x, y), pixelAt(expected, x, y), 1) && differing++ < 5)
                    ADD_FAILURE() << c.name << " at " << x << "," << y << ": " << pixelAt(*image, x, y) << " vs "
                                  << pixelAt(expected, x, y);
        EXPECT_EQ(differing, 0) << c.name;
    }
}

// A black picture with white vertical lines two pixels wide at the given columns.
PixelBufferRef linesAt(int width, int height, std::initializer_list<int> columns) {
    auto picture = std::make_shared<PixelBuffer>(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            bool on = false;
            for (int c : columns) on = on || x == c || x == c + 1;
            std::uint8_t* p = picture->row(y) + x * 4;
            p[0] = p[1] = p[2] = on ? 255 : 0;
            p[3] = 255;
        }
    return picture;
}

TEST_F(CompositorTest, AFastZoomSmearsFarPointsAndKeepsTheOneThatHoldsStill) {
    QM_REQUIRE_GPU();
    // Zooming from 1 to 3 in half a second about the frame's left edge, middle height: at
    // 0.25 s a point half-way across travels some 35 pixels while the shutter is open, the
    // left edge none.
    Project project = blurredProject();
    project.look.shadow.enabled = false;
    project.look.cornerRadius = 0;
    auto zooming = trackOf(10, [](int i) {
        MotionSample s;
        s.camScale = static_cast<float>(1.0 + std::min(i, 60) / 30.0);
        s.camX = 0.0f;
        s.camY = 0.5f;
        return s;
    });
    auto scene = sceneOf(project, zooming);
    // Drawn at about 0.9 of its size, so the still frame is filtered bilinearly, as each
    // moment of the shutter is.
    const int W = 640, H = 360;
    const Size2 size{1200, 675};
    const double t = 0.25;
    const FramePlan plan = planFrame(*scene, t, W, H, {}, size);
    ASSERT_EQ(plan.screenVariant, screenMotionBlurVariant);
    ASSERT_GE(plan.screen.sampleCount, 12);
    const int nearColumn = 10, farColumn = 600;
    const PixelBufferRef picture = linesAt(1200, 675, {nearColumn, farColumn});
    Compositor compositor(testing::context(), RenderQuality::quality, std::nullopt);
    auto image = compositor.renderImage(*scene, t, W, H, picture);
    ASSERT_TRUE(image);
    Project still = project;
    still.look.animation.motionBlurEnabled = false;
    auto stillImage = compositor.renderImage(*sceneOf(still, zooming), t, W, H, picture);
    ASSERT_TRUE(stillImage);
    const int y = static_cast<int>(plan.Z.midY());
    auto canvasX = [&](int column) { return static_cast<int>(plan.Z.x + (column + 1) * plan.Z.width / size.width); };

    // The far line is spread faintly over its travel.
    int lit = 0, brightest = 0;
    for (int x = canvasX(farColumn) - 30; x < canvasX(farColumn) + 30; ++x) {
        const int g = pixelAt(*image, x, y).g;
        brightest = std::max(brightest, g);
        if (g > 4) ++lit;
    }
    EXPECT_LT(brightest, 100);
    EXPECT_GE(lit, 15);  // a copy every 4 pixels or so, each 2 or 3 wide
    // The line at the fixed point stays as sharp as in the still frame.
    int sharpest = 0;
    for (int x = canvasX(nearColumn) - 4; x < canvasX(nearColumn) + 4; ++x) {
        EXPECT_TRUE(near(pixelAt(*image, x, y), pixelAt(*stillImage, x, y), 12)) << x;
        sharpest = std::max(sharpest, pixelAt(*image, x, y).g);
    }
    EXPECT_GT(sharpest, 180);
}

TEST_F(CompositorTest, CropsInsetsAndFallsBackToThePlaceholder) {
    QM_REQUIRE_GPU();
    Project project("Demo", 10);
    project.look.shadow.enabled = false;
    project.look.cornerRadius = 0;
    project.look.crop = {0.5, 0, 0.5, 0.5};  // the green top-right quadrant
    project.look.inset = 0.03;
    project.look.insetColor = {1, 0, 1, 1};
    auto scene = sceneOf(project, restingTrack(10));
    Compositor compositor(testing::context(), RenderQuality::performance, std::nullopt);
    const int W = 320, H = 180;
    const FramePlan plan = planFrame(*scene, 1, W, H, {}, Size2{640, 360});
    const Rect2 Z = plan.Z;
    auto image = compositor.renderImage(*scene, 1, W, H, quadrants(640, 360));
    ASSERT_TRUE(image);
    EXPECT_TRUE(near(pixelAt(*image, int(Z.midX()), int(Z.midY())), {0, 255, 0, 255}, 2));
    // The inset border (0.03 × 180 = 5.4 pixels) in its colour.
    EXPECT_TRUE(near(pixelAt(*image, int(Z.midX()), int(Z.y) + 2), {255, 0, 255, 255}, 2))
        << pixelAt(*image, int(Z.midX()), int(Z.y) + 2);

    auto empty = compositor.renderImage(*scene, 1, W, H);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(near(pixelAt(*empty, int(Z.midX()), int(Z.midY())), {22, 22, 24, 255}, 1))
        << pixelAt(*empty, int(Z.midX()), int(Z.midY()));
}

}  // namespace
}  // namespace qm
