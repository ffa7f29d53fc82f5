// Exports of a small sample package to GIF.
#include <gtest/gtest.h>

#include <numeric>

#include "core/package/file_io.hpp"
#include "support/export_test_support.hpp"
#include "platform/media/gif_writer.hpp"
#include "export/export_engine.hpp"
#include "export/gif_frame_rule.hpp"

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
