// One output frame of the sample package, rendered the way qm-frame renders it: the
// canvas corners show the CPU-painted wallpaper, the recording fills the layout's zoomed
// frame with rounded corners over a shadow, and without the screen movie the frame shows
// the dark placeholder.
#include <gtest/gtest.h>

#include "render/background_provider.hpp"
#include "render/compositor.hpp"
#include "generated/sample_project.hpp"
#include "render/scene_builder.hpp"
#include "platform/media/sequential_frame_reader.hpp"
#include "support/render_test_support.hpp"

namespace qm {
namespace {

using testing::Pixel;
using testing::pixelAt;

// The mean colour of a 5 × 5 block.
Pixel meanAround(const QImage& image, int cx, int cy) {
    int r = 0, g = 0, b = 0, n = 0;
    for (int y = cy - 2; y <= cy + 2; ++y)
        for (int x = cx - 2; x <= cx + 2; ++x) {
            const Pixel p = pixelAt(image, x, y);
            r += p.r, g += p.g, b += p.b, ++n;
        }
    return {r / n, g / n, b / n, 255};
}

Pixel meanAround(const PixelBuffer& picture, int cx, int cy) {
    int r = 0, g = 0, b = 0, n = 0;
    for (int y = cy - 2; y <= cy + 2; ++y)
        for (int x = cx - 2; x <= cx + 2; ++x) {
            const std::uint8_t* p = picture.pixel(x, y);
            r += p[2], g += p[1], b += p[0], ++n;
        }
    return {r / n, g / n, b / n, 255};
}

TEST(SampleFrame, ShowsWallpaperRoundedRecordingShadowAndPlaceholder) {
    QM_REQUIRE_GPU();
    testing::TempFolder folder;
    DemoProjectOptions options;
    options.duration = 1.5;
    options.width = 480;
    options.height = 300;
    options.includeCamera = false;
    options.includeMic = false;
    options.includeSystemAudio = false;
    const ProjectPackage package = DemoProjectFactory::create(folder.path() / "Sample.qmproj", options);

    auto assets = std::make_shared<const RecordingAssets>(package);
    Project project = package.loadProject();
    auto scene = SceneBuilder::build(project, assets, nullptr, {}, {});
    ASSERT_TRUE(scene);
    const double time = 0.3;
    SequentialFrameReader reader(*assets->urlForVideo(assets->manifest().tracks.screen));
    auto frame = reader.frameAtOrBefore(scene->mapper.sourceAtOutput(time).time);
    ASSERT_TRUE(frame);

    Compositor compositor(testing::context(), RenderQuality::quality, package.url);
    const int W = 480, H = 300;
    auto image = compositor.renderImage(*scene, time, W, H, frame->pixels);
    ASSERT_TRUE(image);

    const QImage wallpaper = BackgroundProvider::paint(project.look.background, W, H, package.url);
    for (auto [x, y] : {std::pair{0, 0}, {W - 1, 0}, {0, H - 1}, {W - 1, H - 1}}) {
        EXPECT_TRUE(testing::near(pixelAt(*image, x, y), pixelAt(wallpaper, x, y), 2)) << x << "," << y;
    }

    const FramePlan plan = planFrame(*scene, time, W, H, {}, Size2{double(frame->pixels->width), double(frame->pixels->height)});
    const Rect2 Z = plan.Z;
    const Rect2 crop = project.look.crop;
    // Points of the recording land where the zoomed frame puts them.
    for (auto [u, v] : {std::pair{0.5, 0.5}, {0.3, 0.7}, {0.8, 0.2}}) {
        const Pixel drawn = meanAround(*image, int(Z.x + u * Z.width), int(Z.y + v * Z.height));
        const Pixel recorded = meanAround(*frame->pixels, int((crop.x + u * crop.width) * frame->pixels->width),
                                          int((crop.y + v * crop.height) * frame->pixels->height));
        EXPECT_TRUE(testing::near(drawn, recorded, 24)) << u << "," << v << ": " << drawn << " vs " << recorded;
    }
    // Rounded corners: the frame's corner pixel is mostly background, not recording.
    ASSERT_GT(plan.layout.frameRadius, 2);
    const Pixel corner = pixelAt(*image, int(Z.x), int(Z.y));
    const Pixel behind = pixelAt(wallpaper, int(Z.x), int(Z.y));
    EXPECT_TRUE(testing::near(corner, behind, 40)) << corner << " vs " << behind;
    // The shadow falls below the frame.
    if (project.look.shadow.enabled && Z.maxY() + 3 < H) {
        const Pixel shaded = pixelAt(*image, int(Z.midX()), int(Z.maxY()) + 2);
        const Pixel bare = pixelAt(wallpaper, int(Z.midX()), int(Z.maxY()) + 2);
        EXPECT_LT(shaded.r + shaded.g + shaded.b, bare.r + bare.g + bare.b) << shaded << " vs " << bare;
    }

    auto withoutMovie = compositor.renderImage(*scene, time, W, H);
    ASSERT_TRUE(withoutMovie);
    EXPECT_TRUE(testing::near(pixelAt(*withoutMovie, int(Z.midX()), int(Z.midY())), {22, 22, 24, 255}, 1));
}

}  // namespace
}  // namespace qm
