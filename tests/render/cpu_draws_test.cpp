// The layers over the recording drawn on the CPU against the same draws executed by their
// shaders over the same canvas: the cursor upright, turned, smeared over many samples, drawn
// at sizes that take other mip levels, as the touch marker and cut by the rounded frame; click
// rings and discs; a keystroke label at a fraction of a pixel and partly transparent; callout
// outlines and the title cards' veil. Then which draws the CPU takes, and a whole frame
// finished on the CPU against the compositor's.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/gpu/gpu_render_pass.hpp"
#include "render/cpu_compositor.hpp"
#include "render/cpu_draws.hpp"
#include "render/cursor_sprite_store.hpp"
#include "render/gpu_context.hpp"
#include "render/overlay_records.hpp"
#include "render/sprite_draw.hpp"
#include "render/text_sprite_cache.hpp"
#include "render/texture_upload.hpp"
#include "cpu_layer_test_support.hpp"
#include "overlay_test_support.hpp"

namespace qm {
namespace {

constexpr int W = 160, H = 120;

void put(float (&out)[2], double a, double b) {
    out[0] = float(a);
    out[1] = float(b);
}

// A cursor draw of the built-in arrow: its sprite rectangle, the pivot, turn, smear and frame.
struct CursorCase {
    Rect2 sprite;
    double rotation = 0;
    Point2 blurStart{}, blurEnd{};
    int samples = 1;
    bool touch = false;
    Rect2 frame{0, 0, W, H};
    double frameRadius = 0;
};

LayerDraw cursorDrawOf(const CursorCase& c, const std::shared_ptr<gpu::Texture>& texture,
                       const std::shared_ptr<const SpritePicture>& picture) {
    CursorRecord r{};
    put(r.origin, c.sprite.x, c.sprite.y);
    put(r.size, c.sprite.width, c.sprite.height);
    put(r.blurStart, c.blurStart.x, c.blurStart.y);
    put(r.blurEnd, c.blurEnd.x, c.blurEnd.y);
    r.alpha = 0.95f;
    r.rotation = float(c.rotation);
    // The click point of the arrow, 5 and 3 of its 28 points from the top-left.
    put(r.position, c.sprite.x + c.sprite.width * 5 / 28, c.sprite.y + c.sprite.height * 3 / 28);
    r.sampleCount = c.samples;
    r.touch = c.touch ? 1 : 0;
    r.mipBias = c.touch ? 0.0f : float(std::max(std::log2(picture->width() / c.sprite.width), 0.0));
    r.frameRadius = float(c.frameRadius);
    put(r.zOrigin, c.frame.x, c.frame.y);
    put(r.zSize, c.frame.width, c.frame.height);
    LayerDraw draw;
    draw.pipeline = "cursor_fs";
    const double m = std::max(c.sprite.width, c.sprite.height) * 0.3;
    const Rect2 quad{std::min(c.blurStart.x, c.blurEnd.x) + c.sprite.x - m,
                     std::min(c.blurStart.y, c.blurEnd.y) + c.sprite.y - m,
                     c.sprite.width + std::abs(c.blurEnd.x - c.blurStart.x) + 2 * m,
                     c.sprite.height + std::abs(c.blurEnd.y - c.blurStart.y) + 2 * m};
    draw.quad = quadOf(*clampedToCanvas(quad, W, H), W, H);
    draw.setRecord(r);
    draw.texture0 = texture;
    draw.picture0 = picture;
    draw.textureCount = 1;
    draw.sampler = LayerSampler::mipClamp;
    return draw;
}

LayerDraw ringDrawOf(Point2 centre, double radius, double thickness, const RGBA& colour) {
    RingRecord r{};
    put(r.centre, centre.x, centre.y);
    r.radius = float(radius);
    r.thickness = float(thickness);
    const float a = float(colour.a);
    r.color[0] = float(colour.r) * a, r.color[1] = float(colour.g) * a, r.color[2] = float(colour.b) * a;
    r.color[3] = a;
    put(r.zOrigin, 10, 8);
    put(r.zSize, 140, 104);
    r.frameRadius = 14;
    LayerDraw draw;
    draw.pipeline = "ring_fs";
    const double e = radius + std::max(thickness, 1.0) + 1;
    draw.quad = quadOf(*clampedToCanvas({centre.x - e, centre.y - e, 2 * e, 2 * e}, W, H), W, H);
    draw.setRecord(r);
    return draw;
}

LayerDraw strokeDrawOf(const Rect2& shape, double radius, double lineWidth, double opacity) {
    StrokeRecord r{};
    put(r.origin, shape.x, shape.y);
    put(r.size, shape.width, shape.height);
    r.color[0] = 0.95f, r.color[1] = 0.3f, r.color[2] = 0.2f, r.color[3] = 1;
    r.cornerRadius = float(radius);
    r.lineWidth = float(lineWidth);
    r.opacity = float(opacity);
    LayerDraw draw;
    draw.pipeline = "stroke_fs";
    draw.quad = quadOf(*clampedToCanvas(grown(shape, 2 * lineWidth + 2), W, H), W, H);
    draw.setRecord(r);
    return draw;
}

// A veil darkening everything outside `rect` (one far off the canvas darkens all of it).
LayerDraw veilDrawOf(double opacity, const Rect2& rect = {-10, -10, 1, 1}, double radius = 0, double softness = 0.5) {
    MaskRecord r{};
    put(r.origin, rect.x, rect.y);
    put(r.size, rect.width, rect.height);
    r.color[0] = 0.02f, r.color[1] = 0.03f, r.color[2] = 0.03f, r.color[3] = 1;
    r.cornerRadius = float(radius);
    r.softness = float(softness);
    r.opacity = float(opacity);
    LayerDraw draw;
    draw.pipeline = "dim_fs";
    draw.quad = quadOf({0, 0, W, H}, W, H);
    draw.setRecord(r);
    return draw;
}


TEST(CpuDraws, EachDrawMatchesItsShader) {
    QM_REQUIRE_GPU();
    const QImage arrow = CursorSpriteStore::paintBuiltinArrow();
    const std::shared_ptr<gpu::Texture> arrowTexture = makeTexture(arrow, true);
    const std::shared_ptr<const SpritePicture> arrowPicture = spritePictureOf(arrow, true);
    ASSERT_TRUE(arrowTexture && arrowPicture);
    ASSERT_EQ(arrowPicture->levels.size(), 9u);  // 336 down to 1

    const QImage label = TextSpriteCache::rasterize("Ctrl + Shift + S", TextSpriteCache::Style::keycap(), 15);
    ASSERT_FALSE(label.isNull());
    const std::shared_ptr<gpu::Texture> labelTexture = makeTexture(label);
    const std::shared_ptr<const SpritePicture> labelPicture = spritePictureOf(label, false);

    // A picture of the canvas's size, as the title cards lay the background.
    QImage backdrop(W, H, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) backdrop.setPixel(x, y, qRgba(x * 255 / W, 90, y * 255 / H, 255));
    const std::shared_ptr<gpu::Texture> backdropTexture = makeTexture(backdrop);
    const std::shared_ptr<const SpritePicture> backdropPicture = spritePictureOf(backdrop, false);

    auto cursor = [&](const CursorCase& c) { return std::vector<LayerDraw>{cursorDrawOf(c, arrowTexture, arrowPicture)}; };
    struct Case {
        const char* name;
        std::vector<LayerDraw> draws;
    };
    const Case cases[] = {
        {"cursor upright, between pixels", cursor({{40.3, 30.7, 36, 36}})},
        {"cursor turned about its point", cursor({{50.2, 35.6, 40, 40}, 0.6})},
        {"cursor turned the other way", cursor({{50.2, 35.6, 40, 40}, -1.1})},
        {"cursor smeared over 24 samples", cursor({{60, 40, 32, 32}, 0.3, {-14, -5}, {12, 6}, 24})},
        {"cursor smeared over 7 samples", cursor({{30, 50, 30, 30}, 0, {0, 0}, {9, -4}, 7})},
        {"cursor large: levels 1 and 2", cursor({{20.5, 10.5, 100, 100}})},
        {"cursor larger than its picture: level 0", cursor({{-40, -60, 340, 340}})},
        {"cursor small: levels 4 and 5", cursor({{80.4, 60.2, 14, 14}})},
        {"touch marker", cursor({{60.5, 40.25, 30, 30}, 0, {}, {}, 1, true})},
        {"touch marker smeared", cursor({{60.5, 40.25, 30, 30}, 0, {-6, 0}, {6, 3}, 9, true})},
        {"cursor cut by the frame's rounded corner", cursor({{95, 70, 40, 40}, 0.2, {}, {}, 1, false, {20, 15, 110, 80}, 18})},
        {"click ring", {ringDrawOf({70.3, 55.8}, 22.5, 3.2, {1, 0.8, 0.2, 0.9})}},
        {"thin fading ring", {ringDrawOf({90, 50}, 30, 0.6, {0.2, 0.6, 1, 0.5})}},
        {"filled disc cut by the frame", {ringDrawOf({20, 20}, 25, 0, {1, 1, 1, 0.35})}},
        {"keystroke label between pixels, partly transparent",
         {spriteDraw(labelTexture, {12.37, 80.61, double(label.width()), double(label.height())}, 0.7, W, H,
                     labelPicture)}},
        {"keystroke label stretched and fading",
         {spriteDraw(labelTexture, {5.5, 20.25, label.width() * 1.3, label.height() * 0.9}, 0.35, W, H, labelPicture)}},
        {"keystroke label on whole pixels",
         {spriteDraw(labelTexture, {12, 80, double(label.width()), double(label.height())}, 0.8, W, H, labelPicture)}},
        {"title card's background over the whole canvas", {spriteDraw(backdropTexture, {0, 0, W, H}, 0.6, W, H, backdropPicture)}},
        {"callout outline and a filled dot", {strokeDrawOf({30.5, 25.2, 80, 50}, 8, 3, 0.9), strokeDrawOf({100, 80, 12, 12}, 6, 6, 1)}},
        {"title card veil", {veilDrawOf(0.3)}},
        {"dimmed around a rounded rectangle", {veilDrawOf(0.5, {30.5, 20.25, 80, 60}, 10, 6)}},
    };
    const PixelBuffer base = testing::rgbaCanvas(W, H);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        for (const LayerDraw& draw : k.draws) ASSERT_TRUE(cpuCanExecute(draw));
        const std::vector<std::uint8_t> shaders = testing::drawnByShaders(base, k.draws);
        PixelBuffer cpu = base;
        CpuDraws(k.draws, W, H).draw(0, H, cpu);
        const testing::Difference d = testing::differenceOf(cpu, shaders, W, H);
        EXPECT_GE(d.psnr, 45.0);
        EXPECT_LE(d.largest, 8);
        // The draw changed the canvas: the comparison is not of two untouched canvases.
        EXPECT_GE(testing::differenceOf(base, shaders, W, H).largest, 16);
        std::printf("%-55s %.1f dB, largest %d\n", k.name, d.psnr, d.largest);
    }
}

TEST(CpuDraws, TheCpuTakesOnlyTheDrawsItDrawsAsTheShadersDo) {
    const std::shared_ptr<const SpritePicture> picture = spritePictureOf(QImage(4, 4, QImage::Format_ARGB32), true);
    ASSERT_TRUE(picture);
    LayerDraw cursorWithPicture = cursorDrawOf({{10, 10, 20, 20}}, nullptr, picture);
    LayerDraw cursorWithout = cursorWithPicture;
    cursorWithout.picture0 = nullptr;
    LayerDraw touch = cursorDrawOf({{10, 10, 20, 20}, 0, {}, {}, 1, true}, nullptr, picture);
    touch.picture0 = nullptr;
    LayerDraw veilInLens = veilDrawOf(0.5);
    veilInLens.variant = insideLensVariant;
    LayerDraw lens;
    lens.pipeline = "lens_fs";
    lens.setRecord(LensRecord{});
    LayerDraw camera;
    camera.pipeline = "camera_fs";
    camera.setRecord(CameraRecord{});
    struct Case {
        const char* name;
        LayerDraw draw;
        bool onCpu;
    };
    const Case cases[] = {
        {"ring", ringDrawOf({50, 50}, 10, 2, {1, 1, 1, 1}), true},
        {"cursor with its picture", cursorWithPicture, true},
        {"cursor with only a texture", cursorWithout, false},
        {"touch marker, no picture needed", touch, true},
        {"sprite with its picture", spriteDraw(nullptr, {0, 0, 4, 4}, 1, W, H, picture), true},
        {"sprite with only a texture", spriteDraw(nullptr, {0, 0, 4, 4}, 1, W, H), false},
        {"outline", strokeDrawOf({10, 10, 30, 30}, 4, 2, 1), true},
        {"veil", veilDrawOf(0.5), true},
        {"veil inside the lens", veilInLens, false},
        {"lens", lens, false},
        {"camera bubble", camera, false},
    };
    for (const Case& k : cases) EXPECT_EQ(cpuCanExecute(k.draw), k.onCpu) << k.name;
}

// Whole frames with the camera, click rings and the cursor, the cursor away from the bubble
// and on it: the base layers and every layer above drawn on the CPU, finished as the export
// finishes them, against the compositor drawing the frame on the GPU.
TEST(CpuDraws, AFrameFinishedOnTheCpuMatchesTheCompositors) {
    QM_REQUIRE_GPU();
    testing::OverlayPackage package(testing::PackageOptions{true, testing::someCursorEvents(), std::nullopt, {}});
    Project project = testing::plainProject();
    project.look.camera.size = 0.3;
    project.look.cursor.clickEffect = ClickEffect::ripple;
    project.look.cursor.size = 2;
    const int width = 480, height = 270;
    const PixelBufferRef screen = testing::checkerPicture(640, 360, 16);
    const PixelBufferRef camera = testing::solidPicture(320, 180, 200, 120, 90);
    const FramePlan rest = testing::planOf(package.scene(project, testing::restingTrack(10)), 1, width, height);
    ASSERT_TRUE(rest.layout.camera);
    const Rect2 bubble = rest.layout.camera->rect, frame = rest.layout.frameZoomed;
    struct Cursor {
        const char* where;
        float x, y;  // on the recording
    };
    for (const Cursor& c : {Cursor{"away from the bubble", 0.3f, 0.3f},
                            Cursor{"on the bubble", float((bubble.midX() - frame.x) / frame.width),
                                   float((bubble.midY() - frame.y) / frame.height)}}) {
        SCOPED_TRACE(c.where);
        const RenderScene scene = package.scene(project, testing::trackOf(10, [&](int) {
            MotionSample sample;
            sample.curX = c.x;
            sample.curY = c.y;
            sample.curRotation = 0.2f;
            return sample;
        }, {OutputClick{0.9, c.x, c.y}}));
        const FramePlan plan = planFrame(scene, 1, width, height, {RenderQuality::quality, false, false}, Size2{640, 360});
        Compositor gpu(testing::context(), RenderQuality::quality, std::nullopt);
        gpu.setCompositingPath(CompositingPath::gpu);
        const auto onGpu = gpu.renderImage(scene, 1, width, height, screen, camera);
        ASSERT_TRUE(onGpu);

        BackgroundProvider backgrounds(std::nullopt);
        UpperLayers upper(SpriteTarget::cpu);
        CpuBaseFrames bases(2);
        const std::optional<CpuBubble> cpuBubble = cpuBubbleFor(scene, plan, camera, false);
        ASSERT_TRUE(cpuBubble);
        const QImage& background = backgrounds.image(project.look.background, width, height);
        const auto layers = cpuUpperLayers(upper, scene, plan, 1, backgrounds, cpuBubble, true);
        ASSERT_TRUE(layers);
        ASSERT_EQ(layers->overRecording.size(), 2u);  // the ring and the cursor
        // The first layers drawn with the bubble over them, and without it (as the export
        // draws them for a frame it finishes on the CPU), the second frame being the first's
        // unchanged: the bubble is drawn by the finishing alone.
        for (const bool bubbleFirst : {true, false, false}) {
            SCOPED_TRACE(bubbleFirst ? "bubble with the first layers" : "bubble with the upper layers");
            PreparedBase base = bases.draw(plan, project.look.background, background, screen,
                                           bubbleFirst ? cpuBubble : std::nullopt);
            base.upper = *layers;
            PixelBuffer finished;
            ASSERT_TRUE(finishOnCpu(base, finished));

            EXPECT_GE(testing::psnrOfRows(width, height, [&](int y) { return finished.row(y); },
                                          [&](int y) { return onGpu->constScanLine(y); }),
                      45.0);

            // The same frame as rows the encoder converts where they lie: red first, the rows
            // nothing above reaches still the first layers' own, the others drawn apart.
            PixelBuffer scratch;
            PixelRows rows;
            BubbleColours colours;
            ASSERT_TRUE(finishOnCpu(base, scratch, rows, &colours));
            ASSERT_TRUE(rows.redFirst);
            ASSERT_EQ(rows.rows.size(), std::size_t(height));
            int own = 0, drawn = 0;
            for (int y = 0; y < height; ++y) {
                const std::uint8_t* row = rows.rows[std::size_t(y)];
                const bool inBase = row == base.pixels->row(y) || (base.withoutBubble && row == base.withoutBubble->row(y));
                ASSERT_TRUE(inBase || row == scratch.row(y)) << "row " << y;
                (inBase ? own : drawn) += 1;
                for (int x = 0; x < width; ++x) {
                    const std::uint8_t* p = row + 4 * x;
                    const std::uint8_t* q = finished.pixel(x, y);
                    ASSERT_TRUE(p[0] == q[2] && p[1] == q[1] && p[2] == q[0] && p[3] == q[3]) << x << "," << y;
                }
            }
            EXPECT_GT(own, 0);
            EXPECT_GT(drawn, 0);
        }
    }
    // A bubble the CPU cannot draw (the person cut out along a mask) keeps the frame on the GPU.
    const RenderScene scene = package.scene(project, testing::restingTrack(10));
    const FramePlan plan = testing::planOf(scene, 1, width, height);
    BackgroundProvider backgrounds(std::nullopt);
    UpperLayers upper(SpriteTarget::cpu);
    EXPECT_FALSE(cpuUpperLayers(upper, scene, plan, 1, backgrounds, std::nullopt, true));
    EXPECT_TRUE(cpuUpperLayers(upper, scene, plan, 1, backgrounds, std::nullopt, false));
}

}  // namespace
}  // namespace qm
