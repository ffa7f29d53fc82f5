// What the MPEG-4 export hands its encoder is what the compositor's shaders draw: every
// third picture of a short export of the sample — zooming in with motion blur, a blur mask,
// captions, the cursor with its click rings and the camera bubble — matches the frame the
// GPU alone draws at the same time, on its own, within 45 dB, whatever the export does to
// draw frames sooner (first layers drawn on the CPU, smeared ones among them, frames drawn
// again from the last one's layers, and frames finished on the CPU with every layer above:
// cursor, click rings, captions, keystroke labels, camera bubble). The sound does not
// depend on how the pictures were drawn, and watching the pictures does not change them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <mutex>
#include <string>

#include "export/export_engine.hpp"
#include "platform/media/audio_reader.hpp"
#include "platform/media/video_reader.hpp"
#include "render/compositor.hpp"
#include "render/scene_builder.hpp"
#include "platform/media/sequential_frame_reader.hpp"
#include "support/export_test_support.hpp"
#include "support/scoped_environment.hpp"

namespace qm {

using qm::testing::ScopedEnvironment;
namespace {

// PSNR over the colour channels of two B, G, R, A pictures of one size.
double psnr(const PixelBuffer& a, const QImage& b) {
    double sum = 0;
    for (int y = 0; y < a.height; ++y) {
        const std::uint8_t* pa = a.row(y);
        const auto* pb = reinterpret_cast<const std::uint8_t*>(b.constScanLine(y));
        for (int x = 0; x < a.width * 4; ++x) {
            if (x % 4 == 3) continue;
            const double d = double(pa[x]) - double(pb[x]);
            sum += d * d;
        }
    }
    const double mse = sum / (3.0 * a.width * a.height);
    return mse <= 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}


struct Exported {
    std::map<std::int64_t, PixelBuffer> pictures;  // every third one
    std::vector<float> sound;
    std::int64_t framesWithoutGpu = 0;
};

Exported exportOf(const Project& project, const std::shared_ptr<const RecordingAssets>& assets,
                  const ExportSettings& settings, const std::filesystem::path& out) {
    Exported result;
    std::mutex lock;
    ExportEngine engine(project, assets, settings, {}, {}, {});
    engine.pictureObserver = [&](std::int64_t index, const PixelBuffer& picture) {
        if (index % 3 != 0) return;
        std::lock_guard guard(lock);
        result.pictures.emplace(index, picture);
    };
    engine.run(out, {});
    result.framesWithoutGpu = engine.framesWithoutGpu();
    AudioReader reader(out, 48000, 2);
    reader.readAll(result.sound);
    return result;
}

TEST(ExportFrames, TheEncoderGetsTheCompositorsFramesAndTheSameSound) {
    QM_REQUIRE_GPU();
    testing::TempFolder folder;
    DemoProjectOptions options;
    options.duration = 4.2;  // the first click, at 2.5 s, zooms in
    options.width = 480;
    options.height = 300;
    const ProjectPackage package = DemoProjectFactory::create(folder.path() / "Frames.qmproj", options);
    auto assets = std::make_shared<const RecordingAssets>(package);
    Project project = package.loadProject();
    MaskSegment mask;
    // Before the zoom, so the zoom's smeared frames have no mask to keep them off the CPU.
    mask.start = 0.6;
    mask.end = 1.8;
    mask.kind = MaskKind::blur;
    project.masks.push_back(mask);
    Transcript transcript;
    transcript.engine = "test";
    transcript.language = "en";
    const char* words[] = {"Here", "is", "the", "board", "and", "its", "tasks"};
    for (int i = 0; i < 7; ++i) {
        transcript.words.push_back(TranscriptWord{Uuid::random(), words[i], 0.3 + 0.5 * i, 0.7 + 0.5 * i, 0.9, false});
    }
    project.transcript = transcript;
    project.captions.enabled = true;
    ASSERT_TRUE(project.look.animation.motionBlurEnabled);
    ExportSettings settings = project.exportDefaults;
    settings.format = ExportFormat::mp4;
    settings.resolution = ExportResolution::source;
    settings.fps = 30;
    settings.embedChapters = false;

    // The CPU draws the first layers of the frames it can on any machine, as it does where
    // processor time is short.
    std::optional<ScopedEnvironment> cpuWherePossible;
    cpuWherePossible.emplace("QM_COMPOSITOR", "cpu");
    const Exported exported = exportOf(project, assets, settings, folder.path() / "frames.mp4");
    cpuWherePossible.reset();
    const ExportPlan plan = ExportEngine::plan(project, *assets, settings);
    ASSERT_EQ(std::int64_t(exported.pictures.size()), (plan.frameCount + 2) / 3);

    // The shaders' frames, drawn one by one from frames read the way the export reads them.
    const auto scene = SceneBuilder::build(project, assets, nullptr, {}, {});
    ASSERT_TRUE(scene);
    ASSERT_FALSE(scene->masks.empty());
    ASSERT_FALSE(scene->captions.empty());
    Compositor compositor(testing::context(), RenderQuality::quality, package.url);
    compositor.setCompositingPath(CompositingPath::gpu);
    SequentialFrameReader screen(*assets->urlForVideo(assets->manifest().tracks.screen));
    SequentialFrameReader camera(*assets->urlForVideo(assets->manifest().tracks.camera));
    bool zoomed = false, smeared = false;
    for (const auto& [index, picture] : exported.pictures) {
        const double t = double(index) / double(plan.fps);
        const double source = scene->mapper.sourceAtOutput(t).time;
        auto s = screen.frameAtOrBefore(source);
        auto c = camera.frameAtOrBefore(source);
        ASSERT_TRUE(s && c);
        const FramePlan framePlan = planFrame(*scene, t, picture.width, picture.height, {},
                                              Size2{double(s->pixels->width), double(s->pixels->height)});
        zoomed = zoomed || framePlan.displayScale > 1.05;
        // A frame smeared over many moments whose first layers the export drew on the CPU.
        smeared = smeared || (framePlan.screen.sampleCount > 1 && cpuCanDrawBase(framePlan));
        const auto reference = compositor.renderImage(*scene, t, picture.width, picture.height, s->pixels, c->pixels);
        ASSERT_TRUE(reference);
        EXPECT_GE(psnr(picture, *reference), 45.0) << "frame " << index << " at " << t << " s";
    }
    EXPECT_TRUE(zoomed);
    EXPECT_TRUE(smeared);
    // Frames finished on the CPU are among those compared; those under the blur mask are not.
    EXPECT_GT(exported.framesWithoutGpu, plan.frameCount / 2);
    EXPECT_LT(exported.framesWithoutGpu, plan.frameCount);

    // Unwatched, the export converts the rows of a frame finished on the CPU where they lie
    // instead of the whole picture it shows a watcher: the encoder gets the same frames, so
    // the two movies decode to the same pictures.
    {
        ScopedEnvironment cpu("QM_COMPOSITOR", "cpu");
        ExportEngine engine(project, assets, settings, {}, {}, {});
        engine.run(folder.path() / "unwatched.mp4", {});
        VideoReader watched(folder.path() / "frames.mp4"), unwatched(folder.path() / "unwatched.mp4");
        std::int64_t frames = 0;
        for (;; ++frames) {
            const auto a = watched.nextFrame();
            const auto b = unwatched.nextFrame();
            ASSERT_EQ(a.has_value(), b.has_value()) << "frame " << frames;
            if (!a) break;
            ASSERT_TRUE(a->pixels->bytes == b->pixels->bytes) << "frame " << frames;
        }
        EXPECT_EQ(frames, plan.frameCount);
    }

    // Drawn by the shaders alone, the frames differ a little; the sound not at all.
    ScopedEnvironment gpuOnly("QM_COMPOSITOR", "gpu");
    const Exported onGpu = exportOf(project, assets, settings, folder.path() / "gpu.mp4");
    ASSERT_FALSE(exported.sound.empty());
    EXPECT_EQ(onGpu.sound, exported.sound);
    EXPECT_EQ(onGpu.framesWithoutGpu, 0);
}

}  // namespace
}  // namespace qm
