// Exports with what the vision analysis gives the export engine: the camera bubble cut out
// along the person masks and following the face track, and a screen whose secrets were
// found by text recognition and covered by redaction masks.
#include <gtest/gtest.h>

#include <QPainter>

#include <algorithm>
#include <cmath>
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
    engine.cameraMaskProvider = PersonMaskGate::provider(personMasksForExport(project, assets));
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

// Shows the package's camera as a large, unmirrored bubble, following the face or not; the
// project as saved.
Project showLargeCamera(const ProjectPackage& package, bool faceTracking) {
    Project project = package.loadProject();
    project.look.camera.hidden = false;
    project.look.camera.size = 0.5;
    project.look.camera.mirror = false;
    project.look.camera.faceTracking = faceTracking;
    package.saveProject(project);
    return project;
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
        EXPECT_EQ(masks->sawNobody(), c.expectedNobody) << c.name;
    }
    EXPECT_FALSE(PersonMaskGate::provider(nullptr)) << "no cut-out: no provider";
    // A short export that never showed a person has not given up looking, yet saw nobody.
    PersonMaskGate shortOne([](const PixelBuffer&) -> std::shared_ptr<const PixelBuffer> { return nullptr; });
    EXPECT_FALSE(shortOne.sawNobody()) << "nothing looked at yet";
    for (int i = 0; i < 5; ++i) shortOne.maskFor(*frame);
    EXPECT_FALSE(shortOne.foundNobody());
    EXPECT_TRUE(shortOne.sawNobody());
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

// A still room with no one in it: a lamp, a shelf and a window, with the faint noise of a
// camera's sensor.
QImage emptyRoom(int width, int height, int index) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(150, 140, 120));
    QPainter p(&image);
    p.fillRect(QRectF(0.1 * width, 0.15 * height, 0.25 * width, 0.35 * height), QColor(200, 220, 240));
    p.fillRect(QRectF(0.55 * width, 0.55 * height, 0.35 * width, 0.06 * height), QColor(90, 60, 40));
    p.setBrush(QColor(240, 200, 90));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(0.75 * width, 0.3 * height), 0.05 * width, 0.08 * height);
    p.end();
    std::uint32_t seed = 2654435761u * static_cast<std::uint32_t>(index + 1);
    for (int y = 0; y < height; y += 2) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; x += 3) {
            seed = seed * 1664525u + 1013904223u;
            const int d = static_cast<int>(seed >> 29) - 3;  // -3 … 4 levels
            const QColor c(line[x]);
            line[x] = qRgb(std::clamp(c.red() + d, 0, 255), std::clamp(c.green() + d, 0, 255),
                           std::clamp(c.blue() + d, 0, 255));
        }
    }
    return image;
}

// The camera bubble with "Remove background" on, over three cameras: a still person whose
// face is found; the sample's own camera, a drawn head and body swaying in front of a still
// backdrop, with no face to find; and an empty room, where nobody is cut out and the
// export's masks say so.
TEST(ExportAnalysis, TheCameraBubbleCutsThePersonOutOfItsBackground) {
    QM_REQUIRE_GPU();
    const int CW = sampleCameraWidth, CH = sampleCameraHeight;
    struct Spot {
        double x, y;  // in the camera picture, as fractions
        bool person;
    };
    struct Case {
        const char* name;
        std::function<QImage(int)> camera;  // frame i of the 10-fps camera movie; none: the sample's
        std::vector<Spot> spots;
        bool nobody;
    };
    const double swayed = (480 + 16 * std::sin(1.1 * 0.5)) / CW;  // the sample's head at 0.5 s
    const std::vector<Case> cases = {
        {"a face",
         [&](int) { return testing::faceFrame(CW, CH, CW / 2.0, 0.4 * CH, 0.1 * CH); },
         {{0.36, 0.2, false}, {0.64, 0.2, false}, {0.5, 0.42, true}},
         false},
        {"the sample's camera, no face to find",
         {},
         {{swayed, 0.38, true}, {swayed, 0.85, true}, {swayed, 0.1, false}, {swayed - 0.17, 0.3, false},
          {swayed + 0.17, 0.3, false}},
         false},
        {"an empty room", [&](int i) { return emptyRoom(CW, CH, i); },
         {{0.5, 0.5, false}, {0.2, 0.3, false}, {0.75, 0.3, false}}, true},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        const ProjectPackage package = makePackage(folder.path(), 320, 180);
        if (c.camera) testing::writeMovie(package.url / "recording" / "camera.mov", CW, CH, 10, 10, c.camera);
        Project project = showLargeCamera(package, false);

        const auto plain = folder.path() / "plain.mp4";
        exportWithAnalysis(package, plain);
        project.look.camera.cutout = true;
        package.saveProject(project);
        const auto cut = folder.path() / "cutout.mp4";
        auto assets = std::make_shared<const RecordingAssets>(package);
        const auto masks = personMasksForExport(project, assets);
        {
            ExportEngine engine(project, assets, project.exportDefaults, AudioDerivatives{}, {}, {});
            engine.cameraMaskProvider = PersonMaskGate::provider(masks);
            engine.run(cut, {});
        }
        EXPECT_EQ(masks->sawNobody(), c.nobody) << c.name;

        const std::string stem = std::string("camera-bubble-") + (c.camera ? "" : "sample-");
        const QImage before = exportedFrame(plain, 0.5, stem + (c.nobody ? "empty-plain.png" : "plain.png"));
        const QImage after = exportedFrame(cut, 0.5, stem + (c.nobody ? "empty-cutout.png" : "cutout.png"));
        ASSERT_FALSE(before.isNull()) << c.name;
        ASSERT_FALSE(after.isNull()) << c.name;

        // Where the bubble's points come from in the camera picture.
        const auto scene = SceneBuilder::build(project, assets, nullptr, {}, {});
        const FramePlan plan = planFrame(*scene, 0.5, before.width(), before.height(), {}, Size2{320, 180});
        ASSERT_TRUE(plan.layout.camera) << c.name;
        const Rect2 bubble = plan.layout.camera->rect;
        const Rect2 source = cameraSourceRect({double(CW), double(CH)}, {bubble.width, bubble.height}, std::nullopt);
        for (const Spot& s : c.spots) {
            const double u = (s.x - source.x) / source.width, v = (s.y - source.y) / source.height;
            const int x = int(bubble.x + u * bubble.width), y = int(bubble.y + v * bubble.height);
            const auto plainPixel = testing::pixelAt(before, x, y);
            const auto cutPixel = testing::pixelAt(after, x, y);
            const int change = distance(cutPixel, QColor(plainPixel.r, plainPixel.g, plainPixel.b));
            if (s.person || c.nobody) {
                EXPECT_LT(change, 40) << c.name << " at " << s.x << "," << s.y << ": the camera shows: " << cutPixel;
            } else {
                EXPECT_GT(change, 60) << c.name << " at " << s.x << "," << s.y << ": the backdrop is replaced: "
                                      << cutPixel;
            }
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
    const Project project = showLargeCamera(package, true);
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
