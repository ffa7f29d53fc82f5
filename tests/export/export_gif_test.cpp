// Exports of a small sample package to GIF.
#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <numeric>
#include <optional>

#include "core/package/file_io.hpp"
#include "support/export_test_support.hpp"
#include "platform/media/gif_writer.hpp"
#include "export/export_engine.hpp"
#include "export/gif_frame_rule.hpp"
#include "render/compositor.hpp"
#include "render/gpu_context.hpp"
#include "render/scene_builder.hpp"
#include "platform/media/sequential_frame_reader.hpp"
#include "support/file_size_limit.hpp"

namespace qm {
namespace {

using testing::TempFolder;

TEST(ExportGif, LoopsAndItsDelaysAddUpToTheVideo) {
    QM_REQUIRE_GPU();
    TempFolder folder;
    const auto package = testing::copyOfFixture(folder.path());
    ProjectPackage p(package);
    auto assets = std::make_shared<const RecordingAssets>(p);
    const Project project = p.loadProject();
    ExportSettings settings = project.exportDefaults;
    settings.format = ExportFormat::gif;
    const auto out = folder.path() / "out.gif";
    writeFileAtomically(out, "previous");
    ExportEngine engine(project, assets, settings, {}, {}, {});
    int reports = 0;
    engine.run(out, [&](const ExportProgress&) { ++reports; });

    const ExportPlan plan = ExportEngine::plan(project, *assets, settings);
    EXPECT_EQ(reports, plan.frameCount);  // every frame is reported
    const GifFileInfo info = inspectGif(out);
    EXPECT_EQ(info.width, static_cast<int>(plan.canvas.width));
    EXPECT_EQ(info.height, static_cast<int>(plan.canvas.height));
    EXPECT_EQ(info.loopCount, 0);
    ASSERT_FALSE(info.delays.empty());
    EXPECT_LE(info.delays.size(), static_cast<std::size_t>(plan.frameCount));
    for (int d : info.delays) {
        EXPECT_GE(d, 2);
        EXPECT_EQ(d % 10, 0) << "at 10 frames a second every delay is whole tenths";
    }
    const int total = std::accumulate(info.delays.begin(), info.delays.end(), 0);
    EXPECT_EQ(total, static_cast<int>(plan.frameCount * 10));
    EXPECT_EQ(testing::strayFiles(folder.path(), {"copy.qmproj", "out.gif"}), 0);
}

TEST(ExportGif, AStillStretchIsOnePictureShownForLonger) {
    // An intro card covers the first 1.5 s and stands still until its last half second: the
    // eleven frames up to then are one picture, stored once.
    QM_REQUIRE_GPU();
    TempFolder folder;
    const auto package = testing::copyOfFixture(folder.path());
    ProjectPackage p(package);
    auto assets = std::make_shared<const RecordingAssets>(p);
    Project project = p.loadProject();
    ExportSettings settings = project.exportDefaults;
    settings.format = ExportFormat::gif;
    const auto plain = folder.path() / "plain.gif";
    ExportEngine(project, assets, settings, {}, {}, {}).run(plain, {});
    project.brand.introEnabled = true;
    project.brand.introTitle = "Getting started";
    project.brand.introDuration = 1.5;
    const auto carded = folder.path() / "card.gif";
    ExportEngine(project, assets, settings, {}, {}, {}).run(carded, {});

    const GifFileInfo info = inspectGif(carded);
    ASSERT_FALSE(info.delays.empty());
    EXPECT_EQ(info.delays.front(), 110);
    EXPECT_EQ(info.delays.size() + 10, inspectGif(plain).delays.size());
}

TEST(ExportGif, CancelledMidwayKeepsThePreviousFileAndLeavesNothingElse) {
    QM_REQUIRE_GPU();
    TempFolder folder;
    const auto package = testing::copyOfFixture(folder.path());
    ProjectPackage p(package);
    auto assets = std::make_shared<const RecordingAssets>(p);
    const Project project = p.loadProject();
    ExportSettings settings = project.exportDefaults;
    settings.format = ExportFormat::gif;
    const auto out = folder.path() / "out.gif";
    writeFileAtomically(out, "previous");
    ExportEngine engine(project, assets, settings, {}, {}, {});
    // Several pictures are written before the cancel arrives.
    try {
        engine.run(out, [&](const ExportProgress& progress) {
            if (progress.fraction > 0.5) engine.cancel();
        });
        ADD_FAILURE() << "the export was not cancelled";
    } catch (const ExportError& e) {
        EXPECT_EQ(e.kind(), ExportError::Kind::cancelled);
    }
    EXPECT_EQ(readWholeFile(out), "previous");
    EXPECT_EQ(testing::strayFiles(folder.path(), {"copy.qmproj", "out.gif"}), 0);
}

TEST(ExportGif, AWriteFailureEndsTheExportWithAnErrorAndKeepsThePreviousFile) {
    QM_REQUIRE_GPU();
    TempFolder folder;
    const auto package = testing::copyOfFixture(folder.path());
    ProjectPackage p(package);
    auto assets = std::make_shared<const RecordingAssets>(p);
    const Project project = p.loadProject();
    ExportSettings settings = project.exportDefaults;
    settings.format = ExportFormat::gif;
    const auto out = folder.path() / "out.gif";
    writeFileAtomically(out, "previous");
    // Files of this process may grow to 4 KB for the length of the export: the header fits,
    // the first picture does not.
    std::optional<ExportError::Kind> kind;
    try {
        testing::FileSizeLimit limit(4096);
        ExportEngine(project, assets, settings, {}, {}, {}).run(out, {});
    } catch (const ExportError& e) {
        kind = e.kind();
    }
    EXPECT_EQ(kind, ExportError::Kind::writerFailed);
    EXPECT_EQ(readWholeFile(out), "previous");
    EXPECT_EQ(testing::strayFiles(folder.path(), {"copy.qmproj", "out.gif"}), 0);
}

// PSNR over the colour channels of a rendered frame and a decoded GIF frame.
double psnr(const QImage& rendered, const PixelBuffer& decoded) {
    const QImage a = rendered.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar* row = a.constScanLine(y);
        for (int x = 0; x < a.width(); ++x)
            for (int c = 0; c < 3; ++c) {
                const double d = static_cast<double>(row[x * 4 + c]) - static_cast<double>(decoded.pixel(x, y)[c]);
                sum += d * d;
            }
    }
    const double mse = sum / (3.0 * a.width() * a.height());
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

TEST(ExportGif, FramesMatchTheCompositorWithinTheEstimatedSize) {
    QM_REQUIRE_GPU();
    TempFolder folder;
    const auto package = testing::copyOfFixture(folder.path());
    ProjectPackage p(package);
    auto assets = std::make_shared<const RecordingAssets>(p);
    const Project project = p.loadProject();
    ExportSettings settings = project.exportDefaults;
    settings.format = ExportFormat::gif;
    const auto out = folder.path() / "out.gif";
    ExportEngine(project, assets, settings, {}, {}, {}).run(out, {});
    const ExportPlan plan = ExportEngine::plan(project, *assets, settings);
    // A 200-pixel picture of a 320-pixel screen is denser than any recording the estimate was
    // measured on (ExportEstimate holds it to a quarter on those): the same order here.
    const double ratio = static_cast<double>(plan.estimatedBytes) / static_cast<double>(std::filesystem::file_size(out));
    EXPECT_GT(ratio, 0.4);
    EXPECT_LT(ratio, 2.5);

    const auto scene = SceneBuilder::build(project, assets, nullptr, {}, {});
    ASSERT_TRUE(scene);
    auto context = GpuContext::make();
    Compositor compositor(*context, RenderQuality::quality, package);
    compositor.setGIF(true);
    SequentialFrameReader screen(*assets->urlForVideo(assets->manifest().tracks.screen));
    SequentialFrameReader camera(*assets->urlForVideo(assets->manifest().tracks.camera));
    SequentialFrameReader gif(out);
    const double fps = static_cast<double>(plan.fps);
    for (std::int64_t i = 0; i < plan.frameCount; ++i) {
        const double t = static_cast<double>(i) / fps;
        const double source = scene->mapper.sourceAtOutput(t).time;
        const auto s = screen.frameAtOrBefore(source);
        const auto c = camera.frameAtOrBefore(source);
        const auto rendered = compositor.renderImage(*scene, t, static_cast<int>(plan.canvas.width),
                                                     static_cast<int>(plan.canvas.height), s ? s->pixels : nullptr,
                                                     c ? c->pixels : nullptr);
        const auto shown = gif.frameAtOrBefore(t + 0.5 / fps);
        ASSERT_TRUE(rendered && shown);
        EXPECT_GE(psnr(*rendered, *shown->pixels), 32.0) << "frame " << i;
    }
}

TEST(ExportGif, RerendersOnMaskEdgesLayoutAndCameraChanges) {
    RenderScene scene;
    GifFrameFacts previous;
    previous.screen = std::make_shared<PixelBuffer>(4, 4);
    GifFrameFacts same = previous;
    EXPECT_FALSE(gifFrameNeedsRender(scene, 5, same, previous, true));
    EXPECT_TRUE(gifFrameNeedsRender(scene, 5, same, previous, false));  // nothing pending

    GifFrameFacts maskOn = previous;
    maskOn.activeMasks = {0};
    EXPECT_TRUE(gifFrameNeedsRender(scene, 5, maskOn, previous, true));

    GifFrameFacts moved = previous;
    moved.layout.frameZoomed.x = 3;
    EXPECT_TRUE(gifFrameNeedsRender(scene, 5, moved, previous, true));

    GifFrameFacts fading = previous;
    fading.cameraVisibility = 0.5;
    EXPECT_TRUE(gifFrameNeedsRender(scene, 5, fading, previous, true));

    GifFrameFacts newPicture = previous;
    newPicture.screen = std::make_shared<PixelBuffer>(4, 4);
    EXPECT_TRUE(gifFrameNeedsRender(scene, 5, newPicture, previous, true));

    MaskSpan span;
    span.span = {4.9, 8};
    scene.masks.push_back(span);
    EXPECT_TRUE(gifFrameNeedsRender(scene, 5, same, previous, true));   // fading in
    EXPECT_FALSE(gifFrameNeedsRender(scene, 6, same, previous, true));  // still, mid-span
}

}  // namespace
}  // namespace qm
