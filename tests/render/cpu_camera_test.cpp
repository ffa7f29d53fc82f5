// The camera bubble drawn on the CPU against the same bubble drawn by its shaders, over the
// same canvas: circles and rounded squares, with and without the shadow, mirrored, graded,
// sharpened, enlarged and reduced, partly off the canvas. Also which bubbles the CPU takes
// and which layers keep it off the CPU.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gpu/gpu_render_pass.hpp"
#include "render/camera_layer.hpp"
#include "render/cpu_camera.hpp"
#include "render/gpu_context.hpp"
#include "cpu_layer_test_support.hpp"
#include "overlay_test_support.hpp"
#include "support/render_test_support.hpp"

namespace qm {
namespace {

// A camera picture with smooth shading, hard edges and fine detail: B, G, R, A.
std::shared_ptr<PixelBuffer> cameraPicture(int width, int height) {
    auto picture = std::make_shared<PixelBuffer>(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = picture->row(y) + std::size_t(x) * 4;
            const bool left = x < width / 2;
            p[0] = std::uint8_t(left ? 40 + 150 * y / height : 220);
            p[1] = std::uint8_t(((x / 3 + y / 3) % 2) ? 200 : 30);
            p[2] = std::uint8_t(255 * x / std::max(width - 1, 1));
            p[3] = 255;
        }
    return picture;
}

TEST(CpuCamera, TheBubbleMatchesTheShaders) {
    QM_REQUIRE_GPU();
    const int W = 160, H = 120;
    struct Case {
        const char* name;
        CameraPlacement placement;
        bool mirror;
        CameraLook look;
        double sharpen;
        int cameraWidth, cameraHeight;
        std::optional<Point2> face;
    };
    const Case cases[] = {
        {"circle with its shadow", {{40, 30, 60, 60}, 30, 1, false}, false, CameraLook::none, 0, 64, 48, {}},
        {"rounded square, mirrored, warm, sharpened", {{20, 20, 70, 50}, 12, 1, false}, true, CameraLook::warm, 0.5, 64,
         48, {}},
        {"partly off the right and bottom, cinematic", {{120, 80, 70, 70}, 35, 1, false}, false, CameraLook::cinematic,
         0, 64, 48, {}},
        {"partly off the top and left, fading, mono, sharpened", {{-30, -20, 80, 80}, 10, 0.6, false}, true,
         CameraLook::mono, 1, 64, 48, {}},
        {"enlarged, vivid, around the face", {{25.5, 10.25, 100, 90}, 20, 1, false}, false, CameraLook::vivid, 0.3,
         32, 24, Point2{0.3, 0.4}},
        {"reduced, cool, between pixels", {{33.3, 21.7, 57.4, 57.4}, 28.7, 0.9, false}, true, CameraLook::cool, 0, 320,
         240, {}},
        {"full bleed, no shadow", {{0, 0, 160, 120}, 0, 1, true}, false, CameraLook::none, 0, 64, 48, {}},
    };
    const PixelBuffer base = testing::rgbaCanvas(W, H);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CameraSettings settings;
        settings.mirror = k.mirror;
        settings.look = k.look;
        settings.lookStrength = 0.8;
        settings.sharpen = k.sharpen;
        const std::shared_ptr<PixelBuffer> picture = cameraPicture(k.cameraWidth, k.cameraHeight);
        auto texture = std::make_shared<gpu::Texture>(picture->width, picture->height, gpu::PixelFormat::bgra8);
        texture->upload(picture->bytes.data(), int(picture->bytesPerRow));
        const Size2 size{double(picture->width), double(picture->height)};
        const std::vector<LayerDraw> draws =
            cameraDraws(k.placement, settings, size, CameraTextures{texture, nullptr}, false, k.face, W, H);
        ASSERT_FALSE(draws.empty());
        EXPECT_EQ(draws.front().pipeline == "shadow_fs", !k.placement.isFullBleed);

        const std::vector<std::uint8_t> shaders = testing::drawnByShaders(base, draws);

        const std::optional<CpuBubble> bubble = cpuBubbleOf(draws, picture);
        ASSERT_TRUE(bubble);
        PixelBuffer cpu = base;
        const BubbleRows rows(*bubble, W, H);
        rows.draw(0, H, cpu);

        const testing::Difference d = testing::differenceOf(cpu, shaders, W, H);
        EXPECT_GE(d.psnr, 50.0);
        EXPECT_LE(d.largest, 4);
        // The bubble changed the canvas: the comparison is not of two untouched canvases.
        EXPECT_LT(testing::differenceOf(base, shaders, W, H).psnr, 30.0);
    }
}

TEST(CpuCamera, TheCpuTakesTheBubbleUnlessThePersonIsCutOutOrAnEarlierLayerComesNear) {
    const CameraPlacement placement{{100, 50, 80, 80}, 40, 1, false};
    CameraSettings settings;
    settings.cutout = true;
    const std::shared_ptr<PixelBuffer> picture = cameraPicture(32, 24);
    const Size2 size{32, 24};
    // Cut out along a mask: the GPU's. Without the picture: nothing to draw.
    EXPECT_FALSE(cpuBubbleOf(cameraDraws(placement, settings, size, {}, true, std::nullopt, 400, 300), picture));
    const std::vector<LayerDraw> draws = cameraDraws(placement, settings, size, {}, false, std::nullopt, 400, 300);
    EXPECT_FALSE(cpuBubbleOf(draws, nullptr));
    const std::optional<CpuBubble> bubble = cpuBubbleOf(draws, picture);
    ASSERT_TRUE(bubble);
    ASSERT_TRUE(bubble->shadow);
    // The shadow reaches from x = 82 to 198 and y = 32 to 148. Cursors on it, within a pixel of
    // it, two pixels off it, and well clear of it.
    struct Near {
        Rect2 quad;
        bool overlaps;
    };
    for (const Near& n : {Near{{70, 40, 20, 20}, true}, Near{{60, 40, 21.5, 20}, true}, Near{{60, 40, 20, 20}, false},
                          Near{{150, 170, 10, 10}, false}}) {
        LayerDraw cursor;
        cursor.quad = quadOf(n.quad, 400, 300);
        EXPECT_EQ(bubble->overlaps(cursor), n.overlaps) << n.quad.x << ", " << n.quad.y;
    }
    // Another picture, or the same one placed elsewhere, is another bubble.
    EXPECT_FALSE(*bubble == *cpuBubbleOf(draws, cameraPicture(32, 24)));
    const CameraPlacement moved{{101, 50, 80, 80}, 40, 1, false};
    EXPECT_FALSE(*bubble == *cpuBubbleOf(cameraDraws(moved, settings, size, {}, false, std::nullopt, 400, 300), picture));
    EXPECT_TRUE(*bubble == *cpuBubbleOf(draws, picture));
}

// A frame after frame of bubbles drawn with their colours kept, each against the same bubble
// drawn afresh over the same canvas: the same bubble again (over another canvas, which the
// kept colours must not carry over), then another picture, the bubble moved, regraded, and
// on a larger canvas, each worked out anew.
TEST(CpuCamera, KeptColoursDrawTheSameBubbleAndAreWorkedOutAgainWhenItChanges) {
    const int W = 200, H = 150;
    const Size2 size{64, 48};
    const CameraPlacement placement{{50, 30, 90, 90}, 45, 1, false};
    CameraSettings settings;
    settings.sharpen = 0.5;
    settings.look = CameraLook::warm;
    settings.lookStrength = 0.7;
    CameraSettings cool = settings;
    cool.look = CameraLook::cool;
    const std::shared_ptr<PixelBuffer> picture = cameraPicture(64, 48);
    const std::shared_ptr<PixelBuffer> next = cameraPicture(64, 48);
    next->row(20)[4 * 30] ^= 0x40;  // the camera's next picture, one pixel apart
    auto bubbleOf = [&](const CameraPlacement& p, const CameraSettings& s, const std::shared_ptr<PixelBuffer>& camera,
                        int w, int h) {
        const std::optional<CpuBubble> bubble =
            cpuBubbleOf(cameraDraws(p, s, size, {}, false, std::nullopt, w, h), camera);
        EXPECT_TRUE(bubble);
        return *bubble;
    };
    PixelBuffer other = testing::rgbaCanvas(W, H);
    for (std::uint8_t& b : other.bytes) b = std::uint8_t(255 - b);
    struct Frame {
        const char* name;
        CpuBubble bubble;
        const PixelBuffer& canvas;
        int w, h;
        bool kept;
    };
    const PixelBuffer canvas = testing::rgbaCanvas(W, H);
    const PixelBuffer larger = testing::rgbaCanvas(W + 40, H + 30);
    const Frame frames[] = {
        {"first", bubbleOf(placement, settings, picture, W, H), canvas, W, H, false},
        {"the same bubble", bubbleOf(placement, settings, picture, W, H), canvas, W, H, true},
        {"the same bubble over another canvas", bubbleOf(placement, settings, picture, W, H), other, W, H, true},
        {"the camera's next picture", bubbleOf(placement, settings, next, W, H), canvas, W, H, false},
        {"moved", bubbleOf({{51, 30, 90, 90}, 45, 1, false}, settings, next, W, H), canvas, W, H, false},
        {"another look", bubbleOf({{51, 30, 90, 90}, 45, 1, false}, cool, next, W, H), canvas, W, H, false},
        {"partly off a larger canvas", bubbleOf({{180, 120, 90, 90}, 45, 1, false}, cool, next, W + 40, H + 30), larger,
         W + 40, H + 30, false},
        {"that again", bubbleOf({{180, 120, 90, 90}, 45, 1, false}, cool, next, W + 40, H + 30), larger, W + 40,
         H + 30, true},
    };
    BubbleColours kept;
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.name);
        const BubbleRows rows(f.bubble, f.w, f.h);
        PixelBuffer fresh = f.canvas;
        rows.draw(0, f.h, fresh);
        PixelBuffer drawn = f.canvas;
        const int before = kept.rowsWorkedOut();
        // In two stretches, as the rows around the cursor and the rest are drawn.
        rows.draw(0, f.h / 2, drawn, &kept);
        rows.draw(f.h / 2, f.h, drawn, &kept);
        EXPECT_EQ(drawn.bytes, fresh.bytes);
        EXPECT_NE(drawn.bytes, f.canvas.bytes);
        EXPECT_EQ(kept.rowsWorkedOut() == before, f.kept) << kept.rowsWorkedOut() - before;
    }
}

// Whole frames with the camera, the cursor far from the bubble and on it: the compositor's
// CPU path (bubble on the CPU when the cursor is far) against its GPU path.
TEST(CpuCamera, TheCompositorDrawsTheBubbleOnTheCpuUnlessTheCursorIsOnIt) {
    QM_REQUIRE_GPU();
    testing::OverlayPackage package(testing::PackageOptions{true, testing::someCursorEvents(), std::nullopt, {}});
    Project project = testing::plainProject();
    project.look.camera.size = 0.3;
    project.look.camera.mirror = true;
    project.look.camera.sharpen = 0.4;
    const int W = 480, H = 270;
    const PixelBufferRef screen = testing::checkerPicture(640, 360, 16);
    const PixelBufferRef camera = cameraPicture(320, 180);
    const FramePlan rest = testing::planOf(package.scene(project, testing::restingTrack(10)), 1, W, H);
    ASSERT_TRUE(rest.layout.camera);
    const Rect2 bubble = rest.layout.camera->rect, frame = rest.layout.frameZoomed;
    struct Cursor {
        const char* where;
        float x, y;  // on the recording
        bool bubbleOnCpu;
    };
    for (const Cursor& c : {Cursor{"far", 0.2f, 0.2f, true},
                            Cursor{"on the bubble", float((bubble.midX() - frame.x) / frame.width),
                                   float((bubble.midY() - frame.y) / frame.height), false}}) {
        SCOPED_TRACE(c.where);
        const RenderScene scene = package.scene(project, testing::trackOf(10, [&](int) {
            MotionSample sample;
            sample.curX = c.x;
            sample.curY = c.y;
            return sample;
        }));
        Compositor cpu(testing::context(), RenderQuality::quality, std::nullopt);
        cpu.setCompositingPath(CompositingPath::cpu);
        Compositor gpu(testing::context(), RenderQuality::quality, std::nullopt);
        gpu.setCompositingPath(CompositingPath::gpu);
        const auto onCpu = cpu.renderImage(scene, 1, W, H, screen, camera);
        const auto onGpu = gpu.renderImage(scene, 1, W, H, screen, camera);
        ASSERT_TRUE(onCpu && onGpu);
        EXPECT_EQ(cpu.cpuFrameCount(), 1);
        EXPECT_EQ(cpu.cpuBubbleCount(), c.bubbleOnCpu ? 1 : 0);
        EXPECT_GE(testing::psnrOfRows(W, H, [&](int y) { return onCpu->constScanLine(y); },
                                      [&](int y) { return onGpu->constScanLine(y); }),
                  45.0);
    }
}

}  // namespace
}  // namespace qm
