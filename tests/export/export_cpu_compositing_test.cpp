// The two ways of drawing a frame's background, shadow and recording — the shaders, and the
// CPU for frames that only scale, move and smear the recording — give the same frame within
// encoder noise on real frames of the sample project: at rest (reduced, rounded corners and
// the shadow's edge on the wallpaper), zoomed in (enlarged and sharpened) and smeared by the
// shutter while zooming (with the frame's inset and outline swept across the canvas). The
// choice of path is a rule on the frame's plan.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "generated/sample_project.hpp"
#include "render/compositor.hpp"
#include "render/cpu_compositor.hpp"
#include "render/scene_builder.hpp"
#include "platform/media/sequential_frame_reader.hpp"
#include "render/texture_upload.hpp"
#include "support/render_test_support.hpp"

namespace qm {
namespace {

// PSNR over the colour channels of a region of two images of one size.
double psnr(const QImage& a, const QImage& b, const QRect& region) {
    double sum = 0;
    const QRect r = region.intersected(a.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const auto* pa = reinterpret_cast<const std::uint8_t*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const std::uint8_t*>(b.constScanLine(y));
        for (int x = r.left(); x <= r.right(); ++x) {
            for (int c = 0; c < 3; ++c) {
                const double d = double(pa[x * 4 + c]) - double(pb[x * 4 + c]);
                sum += d * d;
            }
        }
    }
    const double mse = sum / (3.0 * r.width() * r.height());
    return mse <= 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

TEST(CpuCompositing, MatchesTheShadersOnFramesOfTheSample) {
    QM_REQUIRE_GPU();
    testing::TempFolder folder;
    DemoProjectOptions options;
    options.duration = 8;
    options.width = 800;
    options.height = 500;
    options.includeMic = false;
    options.includeSystemAudio = false;
    const ProjectPackage package = DemoProjectFactory::create(folder.path() / "Sample.qmproj", options);
    auto assets = std::make_shared<const RecordingAssets>(package);
    const Project project = package.loadProject();
    // The sample as it is (zooms smear the recording over many moments of the shutter,
    // zoomed frames that drift take its single moment); at the strongest blur with an inset
    // border and round corners, so the smeared frame's outline shows on the canvas while it
    // zooms out; then without motion blur (zoomed frames enlarged with the sharpened bicubic
    // filter) and at canvases small enough for the two averaging reductions.
    struct Case {
        bool motionBlur;
        double blurStrength;
        double inset;
        double cornerRadius;
        int W, H;
        double step;
    };
    std::set<int> filters;
    for (const Case& k : {Case{true, 0.5, 0, 0.018, 864, 540, 0.5}, Case{true, 1.0, 0.02, 0.06, 640, 400, 0.2},
                          Case{false, 0.5, 0, 0.018, 864, 540, 1.25}, Case{false, 0.5, 0, 0.018, 432, 270, 2.5},
                          Case{false, 0.5, 0, 0.018, 288, 180, 2.5}}) {
        Project look = project;
        look.look.animation.motionBlurEnabled = k.motionBlur;
        look.look.animation.motionBlurStrength = k.blurStrength;
        look.look.inset = k.inset;
        look.look.insetColor = RGBA{0.9, 0.3, 0.1, 1.0};
        look.look.cornerRadius = k.cornerRadius;
        auto scene = SceneBuilder::build(look, assets, nullptr, {}, {});
        ASSERT_TRUE(scene);
        SequentialFrameReader screen(*assets->urlForVideo(assets->manifest().tracks.screen));
        SequentialFrameReader camera(*assets->urlForVideo(assets->manifest().tracks.camera));
        Compositor gpu(testing::context(), RenderQuality::quality, package.url);
        gpu.setCompositingPath(CompositingPath::gpu);
        Compositor cpu(testing::context(), RenderQuality::quality, package.url);
        cpu.setCompositingPath(CompositingPath::cpu);
        int compared = 0;
        for (double t = 0.25; t < scene->mapper.outputDuration(); t += k.step) {
            const double source = scene->mapper.sourceAtOutput(t).time;
            auto s = screen.frameAtOrBefore(source);
            auto c = camera.frameAtOrBefore(source);
            ASSERT_TRUE(s);
            const FramePlan plan =
                planFrame(*scene, t, k.W, k.H, {}, Size2{double(s->pixels->width), double(s->pixels->height)});
            const auto before = cpu.cpuFrameCount();
            auto drawn = cpu.renderImage(*scene, t, k.W, k.H, s->pixels, c ? c->pixels : nullptr);
            auto reference = gpu.renderImage(*scene, t, k.W, k.H, s->pixels, c ? c->pixels : nullptr);
            ASSERT_TRUE(drawn && reference);
            EXPECT_EQ(cpu.cpuFrameCount() - before, cpuCanDrawBase(plan) ? 1 : 0) << t;
            if (!cpuCanDrawBase(plan)) continue;
            ++compared;
            const bool smeared = plan.screenVariant == screenMotionBlurVariant;
            filters.insert(smeared ? (plan.screen.sampleCount > 1 ? -2 : -1) : plan.screen.filter);
            const std::string where = std::to_string(k.W) + " wide at " + std::to_string(t) + " s, filter " +
                                      std::to_string(plan.screen.filter) + ", variant " +
                                      std::to_string(plan.screenVariant) + ", " +
                                      std::to_string(plan.screen.sampleCount) + " moments";
            EXPECT_GE(psnr(*drawn, *reference, drawn->rect()), 45.0) << where;
            // The top-left corner of the recording with its rounded edge, and the shadow's
            // edge below the frame, where they are on the canvas; while the frame moves, the
            // band its outline sweeps over.
            const Rect2 Z = plan.Z;
            const int side = std::max(k.W / 20, int(std::ceil(std::abs(plan.rectB.x - plan.rectA.x))) + 8);
            for (const QRect& part : {QRect(int(Z.x) - side / 4, int(Z.y) - side / 4, side, side),
                                      QRect(int(Z.x), int(Z.maxY()) - side / 4, int(Z.width), side)}) {
                if (part.intersected(drawn->rect()).isEmpty()) continue;
                EXPECT_GE(psnr(*drawn, *reference, part), 45.0) << where;
            }
        }
        EXPECT_GE(compared, 3) << k.W;
    }
    // Every filter was compared: the shutter's many moments (-2) and single moment (-1),
    // bilinear, both reductions and the bicubic enlargement.
    EXPECT_EQ(filters, (std::set<int>{-2, -1, 0, 1, 2, 3}));
}

// A one-second, 160 x 100 sample with nothing but its screen recording.
ProjectPackage tinyScreenOnlySample(const std::filesystem::path& path) {
    DemoProjectOptions options;
    options.duration = 1;
    options.width = 160;
    options.height = 100;
    options.includeCamera = false;
    options.includeMic = false;
    options.includeSystemAudio = false;
    return DemoProjectFactory::create(path, options);
}

// The scene of the tiny sample in `folder`, its look changed by `adjust`.
std::shared_ptr<const RenderScene> tinySampleScene(const std::filesystem::path& folder,
                                                   const std::function<void(LookSettings&)>& adjust) {
    const ProjectPackage package = tinyScreenOnlySample(folder / "Tiny.qmproj");
    Project project = package.loadProject();
    adjust(project.look);
    return SceneBuilder::build(project, std::make_shared<const RecordingAssets>(package), nullptr, {}, {});
}

// On the GPU path a recording wider than the GPU's largest texture is not drawn as a
// placeholder: the frame is refused with a sentence. The CPU path draws it.
TEST(CpuCompositing, ARecordingTheGpuRefusesFailsTheFrameWithASentence) {
    QM_REQUIRE_GPU();
    testing::TempFolder folder;
    const ProjectPackage package = tinyScreenOnlySample(folder.path() / "Wide.qmproj");
    auto assets = std::make_shared<const RecordingAssets>(package);
    const auto scene = SceneBuilder::build(package.loadProject(), assets, nullptr, {}, {});
    ASSERT_TRUE(scene);
    auto wide = std::make_shared<PixelBuffer>(20000, 100);
    for (auto& byte : wide->bytes) byte = 200;
    for (const CompositingPath path : {CompositingPath::gpu, CompositingPath::cpu}) {
        Compositor compositor(testing::context(), RenderQuality::quality, std::nullopt);
        compositor.setCompositingPath(path);
        const auto image = compositor.renderImage(*scene, 0.5, 320, 180, wide);
        if (path == CompositingPath::gpu) {
            EXPECT_FALSE(image);
            EXPECT_EQ(compositor.lastError(), "The recording's picture (20000 x 100 pixels) could not be loaded into the GPU.");
        } else {
            ASSERT_TRUE(image);
            EXPECT_TRUE(compositor.lastError().empty());
        }
    }
}

// A frame drawn again from the same plan shows the picture it is given, not the last one;
// the same picture again draws the same frame.
TEST(CpuCompositing, AFrameWithTheSamePlanShowsItsOwnPicture) {
    QM_REQUIRE_GPU();
    testing::TempFolder folder;
    const auto scene = tinySampleScene(folder.path(), [](LookSettings& look) { look.cursor.hidden = true; });
    ASSERT_TRUE(scene);
    auto solid = [](std::uint8_t blue, std::uint8_t red) {
        auto picture = std::make_shared<PixelBuffer>(160, 100);
        for (std::size_t i = 0; i < picture->bytes.size(); i += 4) {
            picture->bytes[i] = blue;
            picture->bytes[i + 2] = red;
            picture->bytes[i + 3] = 255;
        }
        return picture;
    };
    const auto red = solid(0, 230), blue = solid(230, 0);
    Compositor compositor(testing::context(), RenderQuality::quality, std::nullopt);
    compositor.setCompositingPath(CompositingPath::cpu);
    auto centre = [&](const PixelBufferRef& picture) {
        const auto image = compositor.renderImage(*scene, 0.5, 320, 200, picture);
        return image ? image->pixel(160, 100) : 0u;
    };
    const QRgb first = centre(red);
    EXPECT_GT(qRed(first), 200);
    const QRgb second = centre(blue);
    EXPECT_GT(qBlue(second), 200);
    EXPECT_LT(qRed(second), 30);
    EXPECT_EQ(centre(blue), second);
    EXPECT_EQ(compositor.cpuFrameCount(), 3);

    // Layers drawn ahead are taken only when drawn from the same picture and plan: here they
    // are made all green, to tell them from the compositor's own.
    const FramePlan plan = planFrame(*scene, 0.5, 320, 200, {}, Size2{160, 100});
    CpuBaseFrames ahead(1);
    PreparedBase prepared = ahead.draw(plan, scene->project.look.background, QImage(), red);
    auto green = std::make_shared<PixelBuffer>(320, 200);
    for (std::size_t i = 0; i < green->bytes.size(); i += 4) {
        green->bytes[i + 1] = 200;
        green->bytes[i + 3] = 255;
    }
    prepared.pixels = green;
    auto withPrepared = [&](const PixelBufferRef& picture, const PreparedBase& offered) {
        std::optional<gpu::Texture> target;
        target.emplace(320, 200, testing::context().colorFormat());
        EXPECT_TRUE(compositor.render(*target, *scene, 0.5, picture, {}, {}, &offered));
        return readTexture(*target).pixel(160, 100);
    };
    const QRgb taken = withPrepared(red, prepared);
    EXPECT_GT(qGreen(taken), 180);
    EXPECT_LT(qRed(taken), 30);
    EXPECT_EQ(withPrepared(blue, prepared), second);  // another picture
    PreparedBase otherPlan = prepared;
    otherPlan.layers.W = 321;
    EXPECT_EQ(withPrepared(red, otherPlan), first);  // another plan
}

TEST(CpuCompositing, FramesGoToTheCpuOnlyWhenTheyOnlyScaleAndMove) {
    FramePlan still;
    still.screenQuad = gpu::QuadRecord{0, 0, 10, 10, 10, 10};
    still.screenVariant = 2;
    FramePlan oneMoment = still;
    oneMoment.screenVariant = screenMotionBlurVariant;
    oneMoment.screen.sampleCount = 1;
    FramePlan smeared = oneMoment;
    smeared.screen.sampleCount = 3;
    FramePlan masked = still;
    masked.activeMasks = {0};
    FramePlan lens = still;
    lens.sample.lensAmount = 0.5f;
    FramePlan hidden = still;
    hidden.screenQuad.reset();
    struct Case {
        const char* name;
        const FramePlan& plan;
        bool possible;
    };
    for (const Case& c : {Case{"still", still, true}, Case{"one moment", oneMoment, true}, Case{"smeared", smeared, true},
                          Case{"masked", masked, false}, Case{"lens", lens, false}, Case{"no recording", hidden, false}}) {
        EXPECT_EQ(cpuCanDrawBase(c.plan), c.possible) << c.name;
        EXPECT_FALSE(drawsBaseOnCpu(CompositingPath::gpu, true, c.plan)) << c.name;
        EXPECT_EQ(drawsBaseOnCpu(CompositingPath::cpu, false, c.plan), c.possible) << c.name;
        EXPECT_EQ(drawsBaseOnCpu(CompositingPath::automatic, true, c.plan), c.possible) << c.name;
        EXPECT_FALSE(drawsBaseOnCpu(CompositingPath::automatic, false, c.plan)) << c.name;
    }
    // The CPU is preferred with a software GPU only.
    EXPECT_TRUE(cpuPathPreferred(true));
    EXPECT_FALSE(cpuPathPreferred(false));
    EXPECT_TRUE(isSoftwareRenderer("llvmpipe (LLVM 15.0.6, 256 bits)"));
    EXPECT_FALSE(isSoftwareRenderer("AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6)"));
    EXPECT_EQ(parseCompositingPath("gpu"), CompositingPath::gpu);
    EXPECT_EQ(parseCompositingPath("cpu"), CompositingPath::cpu);
    EXPECT_EQ(parseCompositingPath("fast"), CompositingPath::automatic);
}

}  // namespace

// The CPU keeps the background it drew between frames: a frame with another background (or
// none) shows that one in the corner the recording leaves free, also after the first.
TEST(CpuCompositing, EachFrameShowsItsOwnBackground) {
    QM_REQUIRE_GPU();
    testing::TempFolder folder;
    const auto scene = tinySampleScene(folder.path(), [](LookSettings& look) { look.shadow.enabled = false; });
    ASSERT_TRUE(scene);
    PixelBuffer recording(160, 100);
    const FramePlan plan = planFrame(*scene, 0.5, 320, 200, {}, Size2{160, 100});
    ASSERT_TRUE(plan.screenQuad);
    ASSERT_GT(plan.screenQuad->originX, 1.0f);
    auto filled = [](QRgb colour) {
        QImage image(320, 200, QImage::Format_ARGB32_Premultiplied);
        image.fill(colour);
        return image;
    };
    struct Case {
        QImage background;
        std::array<std::uint8_t, 4> corner;  // R, G, B, A
    };
    const Case cases[] = {{filled(qRgb(0, 200, 0)), {0, 200, 0, 255}},
                          {filled(qRgb(10, 20, 230)), {10, 20, 230, 255}},
                          {QImage(), {0, 0, 0, 255}},
                          {filled(qRgb(0, 200, 0)), {0, 200, 0, 255}}};
    CpuCompositor cpu(1);
    PixelBuffer out;
    for (const Case& k : cases) {
        cpu.drawBase(out, plan, k.background, recording);
        const std::uint8_t* p = out.row(0);
        EXPECT_EQ((std::array<std::uint8_t, 4>{p[0], p[1], p[2], p[3]}), k.corner);
    }
}

}  // namespace qm

namespace qm {
namespace {

// A screen picture with no two rows or columns alike, opaque.
PixelBuffer patterned(int width, int height) {
    PixelBuffer p(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* px = p.row(y) + std::size_t(x) * 4;
            px[0] = std::uint8_t(x * 37 + y * 11);
            px[1] = std::uint8_t(x * 5 + y * 23 + x * y);
            px[2] = std::uint8_t(x * 13 + y * 7 + 90);
            px[3] = 255;
        }
    }
    return p;
}

}  // namespace

// A recording that holds still while a few of its rows change (typing, a ticking clock):
// the CPU draws again only the canvas rows those recording rows reach and takes the rest
// from the frame before. The frame is the one drawn afresh whatever the filter, and a
// picture the same as the last one draws nothing.
TEST(CpuCompositing, OnlyTheRowsTheChangedRecordingRowsReachAreDrawnAgain) {
    testing::TempFolder folder;
    const auto scene = tinySampleScene(folder.path(), [](LookSettings&) {});
    ASSERT_TRUE(scene);
    struct Case {
        const char* name;
        int width, height;  // of the recording, on a 320 x 200 canvas
        int filter;
        float sharpen;
    };
    const Case cases[] = {{"enlarged, bilinear", 80, 50, 0, 0.0f},    {"reduced, bilinear", 640, 400, 0, 0.0f},
                          {"reduced, two taps", 640, 400, 1, 0.0f},   {"reduced, four taps", 640, 400, 3, 0.0f},
                          {"enlarged, bicubic", 80, 50, 2, 0.0f},     {"enlarged, sharpened", 80, 50, 2, 0.6f}};
    for (const Case& c : cases) {
        FramePlan plan = planFrame(*scene, 0.5, 320, 200, {}, Size2{double(c.width), double(c.height)});
        ASSERT_TRUE(plan.screenQuad) << c.name;
        plan.screen.filter = c.filter;
        plan.screen.sharpen = c.sharpen;
        const PixelBuffer before = patterned(c.width, c.height);
        const std::vector<std::vector<int>> changes = {{0}, {c.height - 1}, {c.height / 2, c.height / 2 + 1, c.height / 2 + 3}};
        for (const std::vector<int>& rows : changes) {
            const std::string name = std::string(c.name) + ", from row " + std::to_string(rows.front());
            PixelBuffer after = before;
            for (int y : rows) after.row(y)[std::size_t(c.width / 2) * 4 + 1] ^= 0x55;
            const std::vector<std::uint8_t> changed = changedRows(before, after);
            ASSERT_EQ(changed.size(), std::size_t(c.height)) << name;
            EXPECT_EQ(std::count(changed.begin(), changed.end(), 1), std::ptrdiff_t(rows.size())) << name;

            CpuCompositor cpu(2);
            PixelBuffer earlier, fresh;
            cpu.drawBase(earlier, plan, QImage(), before);
            cpu.drawBase(fresh, plan, QImage(), after);
            ASSERT_NE(earlier.bytes, fresh.bytes) << name;
            PixelBuffer drawn;
            cpu.drawBase(drawn, plan, QImage(), after, EarlierBase{&earlier, &changed});
            EXPECT_EQ(drawn.bytes, fresh.bytes) << name;
            PixelBuffer inPlace = earlier;
            cpu.drawBase(inPlace, plan, QImage(), after, EarlierBase{&inPlace, &changed});
            EXPECT_EQ(inPlace.bytes, fresh.bytes) << name;

            // The rows taken come from the earlier picture: marked there, they show the mark,
            // and every other row is the fresh one.
            PixelBuffer marked(320, 200);
            std::fill(marked.bytes.begin(), marked.bytes.end(), std::uint8_t(7));
            cpu.drawBase(drawn, plan, QImage(), after, EarlierBase{&marked, &changed});
            int taken = 0;
            for (int y = 0; y < 200; ++y) {
                if (std::memcmp(drawn.row(y), marked.row(y), 320 * 4) == 0) {
                    ++taken;
                } else {
                    EXPECT_EQ(std::memcmp(drawn.row(y), fresh.row(y), 320 * 4), 0) << name << ", row " << y;
                }
            }
            EXPECT_GT(taken, 100) << name;
        }
    }

    // Frame after frame: a new picture with the last one's pixels is handed the same first
    // layers; one with other pixels new ones, drawn as afresh, the last ones left as they were.
    const FramePlan plan = planFrame(*scene, 0.5, 320, 200, {}, Size2{160, 100});
    const PixelBuffer before = patterned(160, 100);
    PixelBuffer after = before;
    after.row(60)[40] ^= 0xff;
    CpuCompositor cpu(1);
    PixelBuffer fresh;
    cpu.drawBase(fresh, plan, QImage(), after);
    CpuBaseFrames bases(2);
    const auto settings = scene->project.look.background;
    const PreparedBase first = bases.draw(plan, settings, QImage(), std::make_shared<const PixelBuffer>(before));
    const std::vector<std::uint8_t> firstPixels = first.pixels->bytes;
    const auto same = std::make_shared<const PixelBuffer>(before);
    const PreparedBase again = bases.draw(plan, settings, QImage(), same);
    EXPECT_EQ(again.pixels, first.pixels);
    EXPECT_EQ(again.screen, same);
    const PreparedBase next = bases.draw(plan, settings, QImage(), std::make_shared<const PixelBuffer>(after));
    EXPECT_NE(next.pixels, first.pixels);
    EXPECT_EQ(next.pixels->bytes, fresh.bytes);
    EXPECT_EQ(first.pixels->bytes, firstPixels);
}

// The bands share a frame's rows out as each is free: however many there are, the picture is
// the one a single band draws, smeared by motion blur or not.
TEST(CpuCompositing, AnyNumberOfBandsDrawsTheSamePicture) {
    testing::TempFolder folder;
    const auto scene = tinySampleScene(folder.path(), [](LookSettings&) {});
    ASSERT_TRUE(scene);
    const PixelBuffer recording = patterned(640, 400);
    FramePlan sharp = planFrame(*scene, 0.5, 320, 200, {}, Size2{640, 400});
    ASSERT_TRUE(sharp.screenQuad);
    FramePlan bicubic = sharp;
    bicubic.screen.filter = 2;
    // Zooming in while the shutter is open: rows and columns far from the point that holds
    // still take more moments.
    FramePlan smeared = sharp;
    smeared.screenVariant = screenMotionBlurVariant;
    smeared.screen.sampleCount = 6;
    for (int k = 0; k < 2; ++k) {
        smeared.screen.rectAOrigin[k] = smeared.screen.zOrigin[k] + 0.1f * smeared.screen.zSize[k];
        smeared.screen.rectASize[k] = 0.8f * smeared.screen.zSize[k];
        smeared.screen.rectBOrigin[k] = smeared.screen.zOrigin[k] - 0.2f * smeared.screen.zSize[k];
        smeared.screen.rectBSize[k] = 1.3f * smeared.screen.zSize[k];
    }
    struct Case {
        const char* name;
        const FramePlan& plan;
    };
    for (const Case& c : {Case{"bilinear", sharp}, Case{"bicubic", bicubic}, Case{"smeared", smeared}}) {
        PixelBuffer alone;
        CpuCompositor(1).drawBase(alone, c.plan, QImage(), recording);
        for (const int bands : {2, 3, 7, 16}) {
            PixelBuffer shared;
            CpuCompositor cpu(bands);
            cpu.drawBase(shared, c.plan, QImage(), recording);
            EXPECT_EQ(shared.bytes, alone.bytes) << c.name << ", " << bands << " bands";
            // Again, with what the bands kept from the first frame.
            cpu.drawBase(shared, c.plan, QImage(), recording);
            EXPECT_EQ(shared.bytes, alone.bytes) << c.name << ", " << bands << " bands, second frame";
        }
    }
}

}  // namespace qm
