// Exports with what the vision analysis gives the export engine: the camera bubble cut out
// along the person masks and following the face track, and a screen whose secrets were
// found by text recognition and covered by redaction masks.
#include <gtest/gtest.h>

#include <set>

#include "analysis/camera_export_inputs.hpp"
#include "analysis/face_track.hpp"
#include "analysis/sensitive_text_scanner.hpp"
#include "core/story/redaction.hpp"
#include "export/export_engine.hpp"
#include "generated/sample_camera_audio.hpp"
#include "generated/sample_project.hpp"
#include "platform/media/video_reader.hpp"
#include "render/camera_layer.hpp"
#include "render/frame_plan.hpp"
#include "render/scene_builder.hpp"
#include "support/render_test_support.hpp"
#include "support/vision_fixtures.hpp"

namespace qm {
namespace {

using testing::TempFolder;

std::filesystem::path outputFolder() {
    // build/bin/app_tests → build/test-output/analysis
    const auto folder =
        std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "test-output" / "analysis";
    std::filesystem::create_directories(folder);
    return folder;
}

// The exported frame at `time` as a Qt image (also saved under `name` to look at).
QImage exportedFrame(const std::filesystem::path& movie, double time, const std::string& name) {
    VideoReader reader(movie);
    reader.seek(time);
    const auto frame = reader.nextFrame();
    if (!frame) return {};
    const PixelBuffer& p = *frame->pixels;
    QImage image(p.bytes.data(), p.width, p.height, static_cast<qsizetype>(p.bytesPerRow),
                 QImage::Format_ARGB32_Premultiplied);
    QImage copy = image.copy();
    copy.save(QString::fromStdString((outputFolder() / name).string()));
    return copy;
}

int distance(const testing::Pixel& a, const QColor& b) {
    return std::abs(a.r - b.red()) + std::abs(a.g - b.green()) + std::abs(a.b - b.blue());
}

// Exports the package's project to an MP4 with the face track and person masks an editor
// hands the engine.
void exportWithAnalysis(const ProjectPackage& package, const std::filesystem::path& out) {
    auto assets = std::make_shared<const RecordingAssets>(package);
    const Project project = package.loadProject();
    ExportSettings settings = project.exportDefaults;
    settings.format = ExportFormat::mp4;
    ExportEngine engine(project, assets, settings, AudioDerivatives{}, {}, faceTrackForExport(*assets, project));
    engine.cameraMaskProvider = PersonMaskGate::provider(personMasksForExport(project));
    engine.run(out, {});
}

// A one-second package with a 320 × 180 screen and the given camera and screen movies.
ProjectPackage makePackage(const std::filesystem::path& folder, int width, int height) {
    DemoProjectOptions options;
    options.duration = 1.0;
    options.width = width;
    options.height = height;
    options.fps = 10;
    options.includeMic = false;
    options.includeSystemAudio = false;
    const ProjectPackage package = DemoProjectFactory::create(folder / "analysed.qmproj", options);
    Project project = package.loadProject();
    project.exportDefaults.resolution = ExportResolution::source;
    project.exportDefaults.fps = 10;
    project.look.cursor.hidden = true;
    project.zooms.clear();
    package.saveProject(project);
    return package;
}

TEST(ExportAnalysis, PersonMasksStopBeingSoughtWhenTheFirstFramesShowNobody) {
    // Which frames (0-based) show a person, and what the masks must then do over 100 frames.
    struct Case {
        const char* name;
        std::set<int> person;
        int expectedSegmented;
        bool expectedNobody;
    } cases[] = {
        {"nobody at all: only the probe frames are looked at", {}, PersonMaskGate::probeFrames, true},
        {"a person in the last probe frame: every frame", {PersonMaskGate::probeFrames - 1}, 100, false},
        {"a person at first, then gone: every frame", {0, 1, 2}, 100, false},
        {"a person only after the probe: too late", {PersonMaskGate::probeFrames + 5}, PersonMaskGate::probeFrames,
         true},
    };
    auto frame = std::make_shared<PixelBuffer>();
    for (const Case& c : cases) {
        int index = 0, segmented = 0;
        auto masks = std::make_shared<PersonMaskGate>([&](const PixelBuffer&) -> std::shared_ptr<const PixelBuffer> {
            ++segmented;
            return c.person.count(index) ? std::make_shared<PixelBuffer>() : nullptr;
        });
        const PersonMaskProvider provider = PersonMaskGate::provider(masks);
        for (index = 0; index < 100; ++index) {
            const auto mask = provider(frame);
            const bool looked = !c.expectedNobody || index < PersonMaskGate::probeFrames;
            EXPECT_EQ(mask != nullptr, looked && c.person.count(index) > 0) << c.name << " " << index;
        }
        EXPECT_EQ(segmented, c.expectedSegmented) << c.name;
        EXPECT_EQ(masks->foundNobody(), c.expectedNobody) << c.name;
    }
    EXPECT_FALSE(PersonMaskGate::provider(nullptr)) << "no cut-out: no provider";
}

// The preview's worker looks at only some of the camera frames it shows; the frames shown
// count towards the probe all the same, so it stops after as much camera as the export.
TEST(ExportAnalysis, ALookerThatSkipsFramesStopsAfterAsManyShownFrames) {
    struct Case {
        const char* name;
        std::set<int> person;
        int lookEvery;
        int expectedSegmented;
        bool expectedNobody;
    } cases[] = {
        {"nobody, every 4th frame looked at: up to the first look past the probe", {}, 4, 16, true},
        {"nobody, every 10th frame", {}, 10, 7, true},
        {"a person in a frame looked at: every 4th frame to the end", {20}, 4, 25, false},
        {"a person only in frames never looked at: not found", {21, 22, 23}, 4, 16, true},
    };
    auto frame = std::make_shared<PixelBuffer>();
    for (const Case& c : cases) {
        int index = 0, segmented = 0;
        PersonMaskGate masks([&](const PixelBuffer&) -> std::shared_ptr<const PixelBuffer> {
            ++segmented;
            return c.person.count(index) ? std::make_shared<PixelBuffer>() : nullptr;
        });
        for (index = 0; index < 100; ++index) {
            masks.frameShown();
            if (index % c.lookEvery == 0) masks.maskFor(frame);
        }
        EXPECT_EQ(segmented, c.expectedSegmented) << c.name;
        EXPECT_EQ(masks.foundNobody(), c.expectedNobody) << c.name;
    }
}

TEST(ExportAnalysis, TheCameraBubbleCutsThePersonOutOfItsBackground) {
    QM_REQUIRE_GPU();
    TempFolder folder;
    const ProjectPackage package = makePackage(folder.path(), 320, 180);
    // The camera: a person in the middle of a plain backdrop.
    const int CW = sampleCameraWidth, CH = sampleCameraHeight;
    testing::writeMovie(package.url / "recording" / "camera.mov", CW, CH, 10, 10,
                        [&](int) { return testing::faceFrame(CW, CH, CW / 2.0, 0.4 * CH, 0.1 * CH); });
    Project project = package.loadProject();
    project.look.camera.hidden = false;
    project.look.camera.size = 0.5;
    project.look.camera.mirror = false;
    project.look.camera.faceTracking = false;
    package.saveProject(project);

    const auto plain = folder.path() / "plain.mp4";
    exportWithAnalysis(package, plain);
    project.look.camera.cutout = true;
    package.saveProject(project);
    const auto cut = folder.path() / "cutout.mp4";
    exportWithAnalysis(package, cut);

    const QImage before = exportedFrame(plain, 0.5, "camera-bubble-plain.png");
    const QImage after = exportedFrame(cut, 0.5, "camera-bubble-cutout.png");
    ASSERT_FALSE(before.isNull());
    ASSERT_FALSE(after.isNull());

    // Where the bubble's points come from in the camera picture.
    auto assets = std::make_shared<const RecordingAssets>(package);
    const auto scene = SceneBuilder::build(project, assets, nullptr, {}, {});
    const FramePlan plan = planFrame(*scene, 0.5, before.width(), before.height(), {}, Size2{320, 180});
    ASSERT_TRUE(plan.layout.camera);
    const Rect2 bubble = plan.layout.camera->rect;
    const Rect2 source = cameraSourceRect({double(CW), double(CH)}, {bubble.width, bubble.height}, std::nullopt);
    const QImage camera = testing::faceFrame(CW, CH, CW / 2.0, 0.4 * CH, 0.1 * CH);
    struct Spot {
        double u, v;  // fractions of the bubble
        bool person;
    };
    for (const Spot s : {Spot{0.25, 0.2, false}, Spot{0.75, 0.2, false}, Spot{0.5, 0.42, true}}) {
        const int x = int(bubble.x + s.u * bubble.width), y = int(bubble.y + s.v * bubble.height);
        const QColor recorded =
            camera.pixelColor(int((source.x + s.u * source.width) * CW), int((source.y + s.v * source.height) * CH));
        ASSERT_EQ(recorded == testing::faceFixtureBackground, !s.person) << s.u << "," << s.v;
        const auto plainPixel = testing::pixelAt(before, x, y);
        const auto cutPixel = testing::pixelAt(after, x, y);
        EXPECT_LT(distance(plainPixel, recorded), 40) << s.u << "," << s.v << ": " << plainPixel;
        if (s.person) {
            EXPECT_LT(distance(cutPixel, recorded), 40) << "the person stays: " << cutPixel;
        } else {
            EXPECT_GT(distance(cutPixel, recorded), 60) << "the backdrop is replaced: " << cutPixel;
        }
    }
}

TEST(ExportAnalysis, TheBubbleFollowsTheFaceTrackCachedInThePackage) {
    QM_REQUIRE_GPU();
    TempFolder folder;
    const ProjectPackage package = makePackage(folder.path(), 320, 180);
    const int CW = sampleCameraWidth, CH = sampleCameraHeight;
    // The person stands well to the left of the camera picture.
    const QImage camera = testing::faceFrame(CW, CH, 0.3 * CW, 0.4 * CH, 0.1 * CH);
    testing::writeMovie(package.url / "recording" / "camera.mov", CW, CH, 10, 10, [&](int) { return camera; });
    Project project = package.loadProject();
    project.look.camera.hidden = false;
    project.look.camera.size = 0.5;
    project.look.camera.mirror = false;
    project.look.camera.faceTracking = true;
    package.saveProject(project);
    const auto out = folder.path() / "out.mp4";
    exportWithAnalysis(package, out);

    const auto track = FaceTrackBuilder::readCache(package.derivedURL() / "faces.json");
    ASSERT_TRUE(track);
    ASSERT_EQ(track->size(), 2u);  // 0 and 0.5 s of a one-second camera
    EXPECT_NEAR((*track)[0].x, 0.3, 0.03);
    EXPECT_NEAR((*track)[0].y, 0.4, 0.05);

    // The bubble's centre shows the face, not the backdrop a centred crop would show there.
    const QImage frame = exportedFrame(out, 0.5, "camera-bubble-face-tracked.png");
    ASSERT_FALSE(frame.isNull());
    auto assets = std::make_shared<const RecordingAssets>(package);
    const auto scene = SceneBuilder::build(project, assets, nullptr, {}, *track);
    const FramePlan plan = planFrame(*scene, 0.5, frame.width(), frame.height(), {}, Size2{320, 180});
    ASSERT_TRUE(plan.layout.camera);
    const Rect2 bubble = plan.layout.camera->rect;
    const auto centre = testing::pixelAt(frame, int(bubble.midX()), int(bubble.midY()));
    EXPECT_GT(distance(centre, testing::faceFixtureBackground), 60) << centre;
    const Rect2 source =
        cameraSourceRect({double(CW), double(CH)}, {bubble.width, bubble.height}, scene->faceCenter(0.5));
    const QColor recorded = camera.pixelColor(int(source.midX() * CW), int(source.midY() * CH));
    EXPECT_LT(distance(centre, recorded), 40) << centre;
}

TEST(ExportAnalysis, RedactionMasksFromTheScanLeaveNoneOfTheSecretsPixels) {
    QM_REQUIRE_GPU();
    TempFolder folder;
    const int W = 640, H = 360;
    const ProjectPackage package = makePackage(folder.path(), W, H);
    const testing::TextLine secret{"Mail: alice@example.com", {60, 140}};
    const auto screen = package.url / "recording" / "screen.mov";
    testing::writeMovie(screen, W, H, 10, 10, [&](int) { return testing::textFrame(W, H, {secret}); });
    Project project = package.loadProject();
    project.look.camera.hidden = true;
    package.saveProject(project);

    const auto detections = SensitiveTextScanner::scan(screen, 1.0, std::nullopt, {}, {});
    ASSERT_FALSE(detections.empty());
    const Rect2 rect = detections.front().rect;

    const auto plain = folder.path() / "plain.mp4";
    exportWithAnalysis(package, plain);
    project.applyRedactions(RedactionTracker::segments(detections, 1.0, 0.5));
    ASSERT_FALSE(project.masks.empty());
    package.saveProject(project);
    const auto redacted = folder.path() / "redacted.mp4";
    exportWithAnalysis(package, redacted);

    const QImage before = exportedFrame(plain, 0.5, "secret-plain.png");
    const QImage after = exportedFrame(redacted, 0.5, "secret-redacted.png");
    ASSERT_FALSE(before.isNull());
    ASSERT_FALSE(after.isNull());
    auto assets = std::make_shared<const RecordingAssets>(package);
    const auto scene = SceneBuilder::build(project, assets, nullptr, {}, {});
    const Rect2 Z = planFrame(*scene, 0.5, after.width(), after.height(), {}, Size2{double(W), double(H)}).Z;
    const Rect2 crop = project.look.crop;
    // The secret's rectangle in the exported frame: dark text pixels before, none after.
    const int x0 = int(Z.x + (rect.x - crop.x) / crop.width * Z.width);
    const int x1 = int(Z.x + (rect.maxX() - crop.x) / crop.width * Z.width);
    const int y0 = int(Z.y + (rect.y - crop.y) / crop.height * Z.height);
    const int y1 = int(Z.y + (rect.maxY() - crop.y) / crop.height * Z.height);
    ASSERT_GT(x1 - x0, 20);
    int darkBefore = 0, darkAfter = 0;
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const QColor b = before.pixelColor(x, y), a = after.pixelColor(x, y);
            darkBefore += b.lightness() < 100;
            darkAfter += a.lightness() < 100;
        }
    }
    EXPECT_GT(darkBefore, 100);
    EXPECT_EQ(darkAfter, 0);
}

}  // namespace
}  // namespace qm
