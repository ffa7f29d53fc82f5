#include "generated/sample_project.hpp"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <set>

#include "core/package/project_package.hpp"
#include "core/package/recording_lock.hpp"
#include "platform/media/media_probe.hpp"
#include "platform/media/video_reader.hpp"
#include "platform/media/audio_samples.hpp"
#include "generated/demo_error.hpp"
#include "generated/sample_screen_video.hpp"
#include "support/render_test_support.hpp"
#include "core/package/element_log.hpp"

namespace qm {
namespace {

using testing::TempFolder;

std::set<std::string> filesIn(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// The default package takes about ten seconds to make on two cores, and every test runs in a
// process of its own, so all of its checks run in one test, one function per concern.
const ProjectPackage* samplePackage = nullptr;
std::filesystem::path recording(const char* name) { return samplePackage->recordingURL() / name; }
const ProjectPackage& package() { return *samplePackage; }

void checkFilesAndDocuments(const std::filesystem::path& folder) {
    EXPECT_EQ(package().url, folder / "Sample.qmproj");
    EXPECT_EQ(filesIn(package().recordingURL()),
              (std::set<std::string>{"screen.mov", "camera.mov", "mic.mov", "system.mov", "cursor.bin", "keys.ndjson",
                                     "flags.json", "manifest.json", "elements.ndjson", "cursors"}));
    EXPECT_EQ(filesIn(package().url), (std::set<std::string>{"project.json", "recording", "derived"}));
    EXPECT_EQ(filesIn(folder), (std::set<std::string>{"Sample.qmproj"})) << "no building folder is left";

    const RecordingManifest manifest = package().loadManifest();
    EXPECT_EQ(manifest.state, RecordingManifest::State::finished);
    EXPECT_EQ(manifest.duration, 14.0);
    EXPECT_EQ(manifest.source.kind, RecordingManifest::SourceKind::demo);
    EXPECT_EQ(manifest.source.pointSize, (Size2{800, 500}));
    EXPECT_EQ(manifest.source.pixelSize, (Size2{1600, 1000}));
    EXPECT_EQ(manifest.source.scaleFactor, 2.0);
    ASSERT_TRUE(manifest.tracks.screen && manifest.tracks.camera && manifest.tracks.mic && manifest.tracks.system);
    EXPECT_EQ(manifest.tracks.screen->fps, 30);
    EXPECT_EQ(manifest.tracks.screen->codec, "avc1");
    EXPECT_EQ(manifest.tracks.camera->deviceName, "Demo Camera");
    EXPECT_EQ(manifest.tracks.mic->channels, 1);
    EXPECT_EQ(manifest.tracks.system->channels, 2);
    EXPECT_EQ(manifest.input.keyLog, "keys.ndjson");
    EXPECT_TRUE(manifest.input.keystrokesCaptured);

    const Project project = package().loadProject();
    EXPECT_EQ(project.name, "Sample Project");
    EXPECT_EQ(project.sourceDuration, 14.0);
    EXPECT_FALSE(project.zooms.empty()) << "zooms are planned from the four clicks";
}

void checkMovies() {
    struct VideoCase {
        const char* file;
        int width, height;
    };
    for (const VideoCase c : {VideoCase{"screen.mov", 1600, 1000}, VideoCase{"camera.mov", 960, 540}}) {
        const MediaInfo info = probeMedia(recording(c.file));
        ASSERT_TRUE(info.video) << c.file;
        EXPECT_TRUE(info.audio.empty()) << c.file;
        EXPECT_EQ(info.video->codecName, "h264") << c.file;
        EXPECT_EQ(info.video->codecTag, "avc1") << c.file;
        EXPECT_EQ(info.video->width, c.width) << c.file;
        EXPECT_EQ(info.video->height, c.height) << c.file;
        EXPECT_EQ(info.video->frameCount, 421) << c.file;
        EXPECT_NEAR(info.video->duration, 14.0 + 1.0 / 30, 1e-6) << c.file << ": the last frame starts at 14.0 s";
        EXPECT_EQ(info.video->colorMatrix, "bt709") << c.file;
        EXPECT_EQ(info.video->colorPrimaries, "bt709") << c.file;
        EXPECT_FALSE(info.video->hasFrameReordering) << c.file;
    }
    struct AudioCase {
        const char* file;
        int channels;
    };
    for (const AudioCase c : {AudioCase{"mic.mov", 1}, AudioCase{"system.mov", 2}}) {
        const MediaInfo info = probeMedia(recording(c.file));
        EXPECT_FALSE(info.video) << c.file;
        ASSERT_EQ(info.audio.size(), 1u) << c.file;
        EXPECT_EQ(info.audio[0].codecName, "aac") << c.file;
        EXPECT_EQ(info.audio[0].sampleRate, 48000) << c.file;
        EXPECT_EQ(info.audio[0].channels, c.channels) << c.file;
        EXPECT_NEAR(info.audio[0].duration, 14.0, 1e-6) << c.file;
    }
}

void checkLogs() {
    const CursorLog log = package().loadCursorLog();
    const auto moves = std::count_if(log.events.begin(), log.events.end(),
                                     [](const CursorEvent& e) { return e.kind == CursorEvent::Kind::move; });
    EXPECT_EQ(moves, 1681);
    EXPECT_EQ(log.events.size(), 1681u + 8u);
    EXPECT_TRUE(std::is_sorted(log.events.begin(), log.events.end(),
                               [](const CursorEvent& a, const CursorEvent& b) { return a.t < b.t; }));
    ASSERT_EQ(log.clicks.size(), 4u);
    EXPECT_EQ(log.clicks[2].t, 8.0);
    EXPECT_NEAR(log.clicks[2].x, 0.72, 1e-6);

    const auto keys = package().loadKeyEvents();
    ASSERT_EQ(keys.size(), 18u);
    EXPECT_EQ(keys[1].mods, (std::vector<std::string>{"ctrl", "shift"}));
    EXPECT_NEAR(keys.back().t, 10.55, 1e-9);

    const auto elements = package().loadElements();
    ASSERT_EQ(elements.size(), 4u);
    EXPECT_EQ(elements[2].role, "AXTextField");
    EXPECT_EQ(elements[3].label, "Share");
    EXPECT_EQ(package().loadFlags(), std::vector<double>{6.0});
}

void checkPictures() {
    struct Probe {
        const char* file;
        double t;
        int x, y;
        testing::Pixel expected;
        const char* what;
    };
    const testing::Pixel accent{87, 79, 235, 255}, sidebar{33, 36, 46, 255}, green{31, 171, 107, 255},
        page{242, 245, 247, 255}, skin{237, 194, 158, 255}, body{51, 66, 128, 255};
    const std::vector<Probe> probes = {
        {"screen.mov", 1.0, 300, 170, accent, "Overview highlighted"},
        {"screen.mov", 1.0, 300, 250, sidebar, "Tasks not highlighted"},
        {"screen.mov", 3.0, 300, 250, accent, "Tasks highlighted"},
        {"screen.mov", 5.0, 300, 330, accent, "Roadmap highlighted"},
        {"screen.mov", 11.0, 1480, 90, accent, "Share button"},
        {"screen.mov", 12.0, 1480, 90, green, "Shared button"},
        {"screen.mov", 14.0, 1560, 960, page, "page background"},
        {"camera.mov", 0.0, 480, 200, skin, "head"},
        {"camera.mov", 7.0, 480, 500, body, "body"},
    };
    std::map<std::string, std::unique_ptr<VideoReader>> readers;
    for (const Probe& p : probes) {
        auto& reader = readers[p.file];
        if (!reader) reader = std::make_unique<VideoReader>(recording(p.file));
        reader->seek(p.t);
        const auto frame = reader->nextFrame();
        ASSERT_TRUE(frame) << p.what;
        EXPECT_NEAR(frame->time, p.t, 1e-6) << p.what;
        const std::uint8_t* px = frame->pixels->pixel(p.x, p.y);
        const testing::Pixel got{px[2], px[1], px[0], px[3]};
        EXPECT_TRUE(testing::near(got, p.expected, 4)) << p.what << " at " << p.t << " s: " << got;
    }
}

void checkMicrophone() {
    const auto samples = loadMonoSamples(recording("mic.mov"), 16000, [] { return false; });
    EXPECT_NEAR(static_cast<double>(samples.size()), 14.0 * 16000, 2);
    auto peak = [&](double from, double to) {
        float p = 0;
        for (auto i = static_cast<std::size_t>(from * 16000); i < static_cast<std::size_t>(to * 16000); ++i)
            p = std::max(p, std::abs(samples[i]));
        return p;
    };
    EXPECT_GT(peak(0, 1.5), 0.25f) << "bursts while the gate is open";
    EXPECT_LT(peak(0, 14), 0.37f);
    EXPECT_LT(peak(1.65, 2.65), 0.01f) << "silent while the gate is shut";
    const auto system = loadMonoSamplesUninterrupted(recording("system.mov"), 16000);
    EXPECT_NEAR(static_cast<double>(system.size()), 14.0 * 16000, 2);
}

TEST(SampleProjectTest, DefaultPackageFollowsTheScript) {
    TempFolder folder;
    const ProjectPackage made = DemoProjectFactory::create(folder.path() / "Sample.qmproj");
    samplePackage = &made;
    {
        SCOPED_TRACE("files, manifest and project");
        checkFilesAndDocuments(folder.path());
    }
    {
        SCOPED_TRACE("movies");
        checkMovies();
    }
    {
        SCOPED_TRACE("logs");
        checkLogs();
    }
    {
        SCOPED_TRACE("pictures");
        checkPictures();
    }
    {
        SCOPED_TRACE("microphone");
        checkMicrophone();
    }
    samplePackage = nullptr;
}

// Small packages for the options and the target rules.
DemoProjectOptions smallOptions() {
    DemoProjectOptions options;
    options.duration = 5;
    options.width = 320;
    options.height = 200;
    options.fps = 10;
    options.includeCamera = false;
    options.includeMic = false;
    options.includeSystemAudio = false;
    return options;
}

TEST(SampleProjectOptionsTest, OptionalTracksAndLogsFollowTheOptions) {
    TempFolder folder;
    DemoProjectOptions options = smallOptions();
    options.includeKeystrokes = false;
    const ProjectPackage package = DemoProjectFactory::create(folder.path() / "short.qmproj", options);
    EXPECT_EQ(filesIn(package.recordingURL()),
              (std::set<std::string>{"screen.mov", "cursor.bin", "flags.json", "manifest.json", "elements.ndjson",
                                     "cursors"}));
    const RecordingManifest manifest = package.loadManifest();
    EXPECT_TRUE(manifest.tracks.screen);
    EXPECT_FALSE(manifest.tracks.camera || manifest.tracks.mic || manifest.tracks.system);
    EXPECT_FALSE(manifest.input.keyLog);
    EXPECT_FALSE(manifest.input.keystrokesCaptured);
    EXPECT_EQ(probeMedia(package.recordingURL() / "screen.mov").video->frameCount, 51);

    // Only the clicked elements up to the end; all four clicks stay in the cursor log.
    const auto elements = package.loadElements();
    ASSERT_EQ(elements.size(), 2u);
    EXPECT_EQ(elements[1].label, "Roadmap");
    EXPECT_EQ(package.loadCursorLog().clicks.size(), 4u);
}

TEST(SampleProjectOptionsTest, ScriptedPointerGlidesAndRests) {
    const auto events = DemoProjectFactory::sampleCursorEvents(14);
    auto moveAt = [&](double t) {
        const CursorEvent* best = nullptr;
        for (const CursorEvent& e : events)
            if (e.kind == CursorEvent::Kind::move && e.t <= t + 1e-9) best = &e;
        return *best;
    };
    struct Arrival {
        double t;
        double x, y;
    };
    // The glide takes 70% of each segment: the click points are reached at 2.11, 3.34, 6.71, 10.45 s.
    for (const Arrival a : {Arrival{2.11, 0.105, 0.335}, Arrival{3.34, 0.105, 0.415}, Arrival{6.71, 0.72, 0.72},
                            Arrival{10.45, 0.875, 0.09}}) {
        const CursorEvent there = moveAt(a.t + 0.01);
        EXPECT_NEAR(there.x, a.x, 0.0013) << a.t;
        EXPECT_NEAR(there.y, a.y, 0.0013) << a.t;
        const CursorEvent before = moveAt(a.t - 0.3);
        EXPECT_GT(std::hypot(before.x - a.x, before.y - a.y), 0.005) << a.t;
    }
    for (std::size_t i = 0; i < events.size(); ++i)
        if (events[i].kind == CursorEvent::Kind::down) {
            const auto up = std::find_if(events.begin() + static_cast<std::ptrdiff_t>(i), events.end(),
                                         [](const CursorEvent& e) { return e.kind == CursorEvent::Kind::up; });
            ASSERT_NE(up, events.end());
            EXPECT_NEAR(up->t - events[i].t, 0.08, 1e-12);
            EXPECT_EQ(up->x, events[i].x);
        }

    // Five seconds end partway along the glide from (0.105, 0.415) to (0.72, 0.72).
    const auto shorter = DemoProjectFactory::sampleCursorEvents(5);
    const CursorEvent last = *std::find_if(shorter.rbegin(), shorter.rend(),
                                           [](const CursorEvent& e) { return e.kind == CursorEvent::Kind::move; });
    EXPECT_LE(last.t, 5.0);
    EXPECT_GT(last.x, 0.2f);
    EXPECT_LT(last.x, 0.6f);
    EXPECT_TRUE(DemoProjectFactory::sampleCursorEvents(-1).size() == 8u) << "only the clicks";
}

TEST(SampleProjectOptionsTest, ElementRectanglesCoverTheDrawnControls) {
    // At 1600 × 1000 the "Tasks" rectangle spans x 14.4 to 322.4 over the highlight drawn from
    // 14 to 322; the "Notes" and "Share" rectangles are the drawn field and button.
    QImage image(1600, 1000, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&image);
        drawSampleWindow(painter, 12.0, 1600, 1000);  // Roadmap selected, field focused, shared
    }
    const auto elements = DemoProjectFactory::sampleElements();
    const testing::Pixel accent{87, 79, 235, 255}, green{31, 171, 107, 255};
    auto insideEdges = [&](const ElementHit& hit, const testing::Pixel& colour, int inset) {
        const QRectF r(hit.rect.x * 1600, hit.rect.y * 1000, hit.rect.width * 1600, hit.rect.height * 1000);
        const int midY = static_cast<int>(r.top() + 0.25 * r.height());  // below the corners, above any label
        EXPECT_TRUE(testing::near(testing::pixelAt(image, static_cast<int>(r.left()) + inset, midY), colour, 1)) << *hit.label;
        EXPECT_TRUE(testing::near(testing::pixelAt(image, static_cast<int>(r.right()) - inset, midY), colour, 1)) << *hit.label;
        EXPECT_FALSE(testing::near(testing::pixelAt(image, static_cast<int>(r.left()) - 3, midY), colour, 30)) << *hit.label;
        EXPECT_FALSE(testing::near(testing::pixelAt(image, static_cast<int>(r.right()) + 3, midY), colour, 30)) << *hit.label;
    };
    insideEdges(elements[1], accent, 1);  // Roadmap row
    insideEdges(elements[3], green, 1);   // Share button
    insideEdges(elements[2], accent, 0);  // the field's border, a line on its edges
    EXPECT_NEAR(elements[0].rect.x * 1600, 14.4, 1e-9);
    EXPECT_NEAR(elements[0].rect.maxX() * 1600, 322.4, 1e-9);
}

TEST(SampleProjectTargetTest, ReplacesOnlyAPackage) {
    TempFolder folder;
    const auto target = folder.path() / "Demo.qmproj";
    const ProjectPackage first = DemoProjectFactory::create(target, smallOptions());
    { std::ofstream(target / "derived" / "stale.bin") << "old cache"; }
    DemoProjectFactory::create(target, smallOptions());
    EXPECT_FALSE(std::filesystem::exists(target / "derived" / "stale.bin")) << "the old package is gone";
    EXPECT_EQ(first.loadManifest().source.kind, RecordingManifest::SourceKind::demo);
    EXPECT_EQ(filesIn(folder.path()), (std::set<std::string>{"Demo.qmproj"}));

    // A folder of someone else's files, a file and a package being recorded into are left alone.
    const auto documents = folder.path() / "Documents";
    std::filesystem::create_directories(documents);
    { std::ofstream(documents / "letter.txt") << "keep me"; }
    const auto plainFile = folder.path() / "notes.qmproj";
    { std::ofstream(plainFile) << "keep me too"; }
    const auto lookalike = folder.path() / "Empty.qmproj";
    std::filesystem::create_directories(lookalike);
    for (const auto& path : {documents, plainFile, lookalike}) {
        try {
            DemoProjectFactory::create(path, smallOptions());
            ADD_FAILURE() << path << " was replaced";
        } catch (const DemoTargetError& error) {
            EXPECT_NE(std::string(error.what()).find(path.string()), std::string::npos) << error.what();
        }
    }
    EXPECT_TRUE(std::filesystem::exists(documents / "letter.txt"));
    EXPECT_TRUE(std::filesystem::is_regular_file(plainFile));
    {
        const auto lock = RecordingLock::make(ProjectPackage(target));
        ASSERT_TRUE(lock);
        EXPECT_THROW(DemoProjectFactory::create(target, smallOptions()), DemoTargetError);
    }
    EXPECT_EQ(filesIn(folder.path()),
              (std::set<std::string>{"Demo.qmproj", "Documents", "notes.qmproj", "Empty.qmproj"}));
}

TEST(SampleProjectTargetTest, AFailedOrCancelledRunLeavesTheOldPackage) {
    TempFolder folder;
    const auto target = folder.path() / "Demo.qmproj";
    DemoProjectOptions options = smallOptions();
    options.includeMic = true;
    DemoProjectFactory::create(target, options);
    const auto before = std::filesystem::last_write_time(target / "project.json");

    EXPECT_THROW(DemoProjectFactory::create(target, options, [] { return true; }), CancellationError);
    DemoProjectOptions bad = smallOptions();
    bad.width = 321;
    EXPECT_THROW(DemoProjectFactory::create(target, bad), DemoOptionsError);
    bad = smallOptions();
    bad.duration = std::nan("");
    EXPECT_THROW(DemoProjectFactory::create(target, bad), DemoOptionsError);

    EXPECT_EQ(std::filesystem::last_write_time(target / "project.json"), before);
    EXPECT_TRUE(std::filesystem::exists(target / "recording" / "mic.mov"));
    EXPECT_EQ(filesIn(folder.path()), (std::set<std::string>{"Demo.qmproj"})) << "no building folder is left";
}

TEST(SampleProjectTargetTest, ZeroLengthGivesOneFrameAndEmptyTracks) {
    TempFolder folder;
    DemoProjectOptions options = smallOptions();
    options.duration = 0;
    options.includeMic = true;
    const ProjectPackage package = DemoProjectFactory::create(folder.path() / "zero.qmproj", options);
    EXPECT_EQ(probeMedia(package.recordingURL() / "screen.mov").video->frameCount, 1);
    EXPECT_TRUE(loadMonoSamplesUninterrupted(package.recordingURL() / "mic.mov", 16000).empty());
    EXPECT_TRUE(package.loadElements().empty());
}

}  // namespace
}  // namespace qm
