// The preview engine's transport, scene generations and composition rebuilds, driven by a
// fake clock and a player whose seeks complete only when the test says so.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>

#include <sys/stat.h>

#include "editor/editor_fixture.hpp"
#include "editor/preview_engine.hpp"
#include "generated/sample_project.hpp"
#include "support/gpu_exhaustion.hpp"
#include "support/render_test_support.hpp"

namespace qm {
namespace {

using testing::EditorTempFolder;
using testing::FakeScheduler;
using testing::ManualWork;
using testing::PackageSpec;
using testing::writePackage;

// Records every seek; a seek with a completion waits in `waiting` until complete() runs it.
class RecordingPlayer : public PreviewPlayer {
public:
    bool hasItem() const override { return items > 0; }
    void replaceItem(double d) override {
        ++items;
        duration = d;
        time = 0;
    }
    void seek(double t, std::function<void()> completion) override {
        seeks.push_back(t);
        time = t;
        if (completion) waiting.push_back(std::move(completion));
    }
    void setRate(double r) override { rate = r; }
    double currentTime() const override { return time; }
    void complete() {
        auto fn = std::move(waiting.front());
        waiting.pop_front();
        fn();
    }
    int items = 0;
    double duration = 0, time = 0, rate = 0;
    std::vector<double> seeks;
    std::deque<std::function<void()>> waiting;
};

Project projectOf(double seconds) {
    Project project;
    Clip clip;
    clip.sourceStart = 0;
    clip.sourceEnd = seconds;
    project.clips = {clip};
    return project;
}

struct EngineFixture : ::testing::Test {
    EditorTempFolder folder;
    std::shared_ptr<FakeScheduler> scheduler = std::make_shared<FakeScheduler>();
    std::shared_ptr<ManualWork> queue = std::make_shared<ManualWork>();
    std::shared_ptr<RecordingPlayer> player = std::make_shared<RecordingPlayer>();
    std::unique_ptr<PreviewEngine> engine;
    Project project = projectOf(10);

    void SetUp() override {
        PackageSpec spec;
        spec.duration = 10;
        auto assets = std::make_shared<const RecordingAssets>(writePackage(folder.path(), spec));
        PreviewEngineServices services;
        services.scheduler = scheduler;
        services.sceneQueue = queue;
        services.player = player;
        services.useGpu = false;
        engine = std::make_unique<PreviewEngine>(assets, services);
    }
    // Hands a project over and lets the queued scene build and composition build finish.
    void install(const Project& p, bool defer = false) {
        engine->setProject(p, {}, {}, {}, defer);
        queue->runAll();
        scheduler->drain();
    }
};

TEST_F(EngineFixture, ABurstOfPausedSeeksRunsTheFirstAndTheLast) {
    install(project);
    while (!player->waiting.empty()) player->complete();
    player->seeks.clear();
    const std::vector<double> asked{1, 2, 3, 4, 5};
    for (double t : asked) {
        engine->seek(t);
        EXPECT_DOUBLE_EQ(engine->currentTime(), t);  // the readout follows every request
    }
    ASSERT_EQ(player->seeks, std::vector<double>{1});
    player->complete();
    EXPECT_EQ(player->seeks, (std::vector<double>{1, 5}));
    player->complete();
    EXPECT_TRUE(player->waiting.empty());
    EXPECT_DOUBLE_EQ(engine->requestedTime(), 5);
}

TEST_F(EngineFixture, SeeksLandInsideTheVideo) {
    engine->seek(3);
    EXPECT_EQ(engine->currentTime(), 0) << "before any scene the duration is 0";
    install(project);
    struct Case {
        double asked, landed;
    };
    for (const Case& c : {Case{-2, 0}, Case{4.5, 4.5}, Case{25, 10}, Case{NAN, 10}}) {
        engine->seek(c.asked);
        EXPECT_DOUBLE_EQ(engine->currentTime(), c.landed) << c.asked;
        while (!player->waiting.empty()) player->complete();
    }
}

TEST_F(EngineFixture, PlayNearTheEndStartsOverAndTheEndStopsPlayback) {
    install(project);
    engine->seek(10 - 0.01);
    engine->play();
    EXPECT_TRUE(engine->isPlaying());
    EXPECT_DOUBLE_EQ(engine->requestedTime(), 0);
    engine->pause();
    engine->seek(10 - 0.03);
    engine->play();
    EXPECT_NEAR(engine->requestedTime(), 9.97, 1e-9) << "0.03 s before the end plays the rest";
    player->onEnd();
    EXPECT_FALSE(engine->isPlaying());
    EXPECT_DOUBLE_EQ(engine->currentTime(), 10);
    engine->play();
    EXPECT_DOUBLE_EQ(engine->requestedTime(), 0);
}

TEST_F(EngineFixture, ARateChosenWhilePausedAppliesAtTheNextPlay) {
    install(project);
    engine->setPlaybackRate(2);
    EXPECT_EQ(player->rate, 0);
    engine->play();
    EXPECT_EQ(player->rate, 2);
    engine->setPlaybackRate(0.5);
    EXPECT_EQ(player->rate, 0.5);
}

TEST_F(EngineFixture, OnlyChangesOfTheSoundOrClipsRebuildTheComposition) {
    install(project);
    ASSERT_EQ(engine->compositionBuilds(), 1);
    ASSERT_TRUE(engine->isReady());

    Project captions = project;
    captions.captions.enabled = true;
    install(captions);
    EXPECT_EQ(engine->compositionBuilds(), 1) << "captions are drawn, not played";

    Project clicks = captions;
    clicks.look.cursor.clickSoundVolume = 0.9;
    install(clicks);
    EXPECT_EQ(engine->compositionBuilds(), 2) << "the click volume changes the sound";

    // A drag defers every rebuild; its end rebuilds once.
    Project dragged = clicks;
    dragged.clips[0].sourceEnd = 8;
    install(dragged, true);
    dragged.clips[0].sourceEnd = 7;
    install(dragged, true);
    EXPECT_EQ(engine->compositionBuilds(), 2);
    install(dragged, false);
    EXPECT_EQ(engine->compositionBuilds(), 3);
}

TEST_F(EngineFixture, RebuildsAskedForDuringABuildRunOnceWithTheNewest) {
    install(project);
    while (!player->waiting.empty()) player->complete();
    engine->seek(6);
    player->complete();
    engine->play();

    Project second = project;
    second.clips[0].sourceEnd = 9;
    Project third = project;
    // A cut from 2 s to 7 s: source 6 s lies in it and lands where the kept part resumes.
    Clip head = project.clips[0], tail = project.clips[0];
    head.sourceEnd = 2;
    tail.sourceStart = 7;
    third.clips = {head, tail};

    engine->setProject(second, {}, {}, {}, false);   // starts building
    engine->setProject(third, {}, {}, {}, false);    // waits
    queue->runAll();
    scheduler->drain();
    EXPECT_EQ(engine->compositionBuilds(), 3) << "first, second, then third";
    EXPECT_NEAR(engine->requestedTime(), 2.0, 1e-9);
    EXPECT_TRUE(engine->isPlaying()) << "playback resumes after a rebuild";
}

TEST_F(EngineFixture, AnOlderSceneBuildNeverReplacesANewerScene) {
    install(project);
    const auto first = engine->scene();
    ASSERT_TRUE(first);

    // A zoom change needs a new motion track: the build is queued.
    Project zoomed = project;
    ZoomSegment zoom;
    zoom.start = 1;
    zoom.end = 3;
    zoomed.zooms = {zoom};
    engine->setProject(zoomed, {}, {}, {}, false);
    ASSERT_EQ(queue->jobs.size(), 1u);

    // Then a captions edit of the installed motion is made at once.
    Project captions = project;
    captions.captions.enabled = true;
    engine->setProject(captions, {}, {}, {}, false);
    ASSERT_TRUE(engine->scene());
    EXPECT_TRUE(engine->scene()->project.captions.enabled);

    // The queued build finishes late: it is dropped.
    queue->runAll();
    scheduler->drain();
    EXPECT_TRUE(engine->scene()->project.captions.enabled);
    EXPECT_TRUE(engine->scene()->project.zooms.empty());

    // Of two queued builds only the newer lands.
    Project a = zoomed, b = zoomed;
    a.zooms[0].end = 4;
    b.zooms[0].end = 5;
    engine->setProject(a, {}, {}, {}, false);
    engine->setProject(b, {}, {}, {}, false);
    queue->runAll();
    scheduler->drain();
    ASSERT_EQ(engine->scene()->project.zooms.size(), 1u);
    EXPECT_EQ(engine->scene()->project.zooms[0].end, 5);
}

TEST(PreviewClock, PlayingAtDoubleRateForTwoSecondsMovesFourSeconds) {
    EditorTempFolder folder;
    PackageSpec spec;
    spec.duration = 10;
    auto assets = std::make_shared<const RecordingAssets>(writePackage(folder.path(), spec));
    auto scheduler = std::make_shared<FakeScheduler>();
    PreviewEngineServices services;
    services.scheduler = scheduler;
    services.useGpu = false;
    PreviewEngine engine(assets, services);
    engine.setProject(projectOf(10), {}, {}, {}, false);
    scheduler->drain();
    ASSERT_TRUE(engine.isReady());
    engine.setPlaybackRate(2);
    engine.play();
    for (int i = 0; i < 120; ++i) {
        scheduler->advance(1.0 / 60);
        engine.renderFrame();
    }
    EXPECT_NEAR(engine.currentTime(), 4.0, 0.1);
    // It stops at the end by itself.
    scheduler->advance(5);
    EXPECT_FALSE(engine.isPlaying());
    EXPECT_DOUBLE_EQ(engine.currentTime(), 10);
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

TEST(PreviewClock, PlaybackStartedWhileTheCompositionIsRebuiltKeepsRunning) {
    EditorTempFolder folder;
    PackageSpec spec;
    spec.duration = 10;
    auto assets = std::make_shared<const RecordingAssets>(writePackage(folder.path(), spec));
    auto scheduler = std::make_shared<FakeScheduler>();
    PreviewEngineServices services;
    services.scheduler = scheduler;
    services.useGpu = false;
    PreviewEngine engine(assets, services);
    engine.setProject(projectOf(10), {}, {}, {}, false);
    scheduler->drain();
    // New derived sound arrives and the rebuild is on its way when the user presses play.
    Project louder = projectOf(10);
    louder.look.cursor.clickSoundVolume = 1;
    engine.setProject(louder, {}, {}, {}, false);
    engine.play();
    scheduler->drain();
    ASSERT_EQ(engine.compositionBuilds(), 2);
    for (int i = 0; i < 60; ++i) {
        scheduler->advance(1.0 / 60);
        engine.renderFrame();
    }
    EXPECT_TRUE(engine.isPlaying());
    EXPECT_NEAR(engine.currentTime(), 1.0, 0.05);
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

// A recording the preview cannot show is named in a sentence, whatever is wrong with it, and
// finding out never waits on a pipe.
TEST(PreviewRecordingProblem, EveryUnreadableRecordingIsNamed) {
    EditorTempFolder folder;
    DemoProjectOptions options;
    options.duration = 1.0;
    options.width = 160;
    options.height = 100;
    const ProjectPackage good = DemoProjectFactory::create(folder.path() / "Good.qmproj", options);
    struct Case {
        const char* name;
        std::function<void(const ProjectPackage&)> spoil;
        const char* says;  // empty: no problem
    };
    const Case cases[] = {
        {"readable", [](const ProjectPackage&) {}, ""},
        {"missing", [](const ProjectPackage& p) { std::filesystem::remove(p.recordingURL() / "screen.mov"); },
         "(recording/screen.mov) is missing"},
        {"garbage", [](const ProjectPackage& p) { writeFileAtomically(p.recordingURL() / "screen.mov", "not a movie"); },
         "is not a movie that can be read"},
        {"pipe", [](const ProjectPackage& p) {
             std::filesystem::remove(p.recordingURL() / "screen.mov");
             ::mkfifo((p.recordingURL() / "screen.mov").c_str(), 0644);
         }, "is not a movie that can be read"},
        {"folder", [](const ProjectPackage& p) {
             std::filesystem::remove(p.recordingURL() / "screen.mov");
             std::filesystem::create_directory(p.recordingURL() / "screen.mov");
         }, "is not a movie that can be read"},
        {"no screen track", [](const ProjectPackage& p) {
             RecordingManifest m = p.loadManifest();
             m.tracks.screen.reset();
             p.saveManifest(m);
         }, "has no screen recording"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProjectPackage package(folder.path() / (std::string(c.name) + ".qmproj"));
        std::filesystem::copy(good.url, package.url, std::filesystem::copy_options::recursive);
        c.spoil(package);
        PreviewEngineServices services;
        services.scheduler = std::make_shared<FakeScheduler>();
        services.useGpu = false;
        PreviewEngine engine(std::make_shared<const RecordingAssets>(package), services);
        const auto problem = engine.recordingProblem();
        if (*c.says == '\0') {
            EXPECT_EQ(problem, std::nullopt);
        } else {
            ASSERT_TRUE(problem);
            EXPECT_NE(problem->find(c.says), std::string::npos) << *problem;
        }
    }
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

// When the GPU runs out of memory the preview stops drawing and says so, once, for the window
// to tell the person; in a copy of this program, as the driver stays exhausted.
TEST(PreviewGpuMemory, ThePreviewSaysOnceThatTheGpuRanOutOfMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's allocator aborts the process before the GPU driver can report running out";
#endif
    QM_REQUIRE_GPU();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            EditorTempFolder folder;
            PackageSpec spec;
            spec.duration = 4;
            auto assets = std::make_shared<const RecordingAssets>(writePackage(folder.path(), spec));
            auto scheduler = std::make_shared<FakeScheduler>();
            PreviewEngineServices services;
            services.scheduler = scheduler;
            PreviewEngine engine(assets, services);
            int told = 0;
            engine.observe([&](PreviewEngine::Change change) { told += change == PreviewEngine::Change::gpuOutOfMemory; });
            engine.setProject(projectOf(4), {}, {}, {}, false);
            scheduler->drain();
            engine.setDrawableSize(320, 180);
            const bool drewBefore = engine.renderFrame();
            testing::exhaustGpuMemory();
            for (int i = 0; i < 3; ++i) {
                engine.redraw();
                engine.renderFrame();
            }
            std::cerr << "drew before: " << drewBefore << "; told " << told << " time(s)" << std::endl;
            std::_Exit(drewBefore && told == 1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "drew before: 1; told 1 time");
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

// Frames drawn on a frame queue: the refresh only asks, the queue draws the newest request, and
// what comes back is the very frame drawing at once gives.
struct QueuedFrames {
    explicit QueuedFrames(bool queued) {
        DemoProjectOptions options;
        options.duration = 4;
        options.width = 320;
        options.height = 200;
        assets = std::make_shared<const RecordingAssets>(
            DemoProjectFactory::create(folder.path() / "Frames.qmproj", options));
        PreviewEngineServices services;
        services.scheduler = scheduler;
        if (queued) services.frameQueue = frames;
        engine = std::make_unique<PreviewEngine>(assets, services);
        engine->setProject(projectOf(4), {}, {}, {}, false);
        scheduler->drain();
        engine->setDrawableSize(320, 180);
    }
    EditorTempFolder folder;
    std::shared_ptr<const RecordingAssets> assets;
    std::shared_ptr<FakeScheduler> scheduler = std::make_shared<FakeScheduler>();
    std::shared_ptr<ManualWork> frames = std::make_shared<ManualWork>();
    std::unique_ptr<PreviewEngine> engine;
};

TEST(PreviewFrames, AScrubDrawsOnlyTheNewestFrameOffTheRefreshAndTheSameFrameAsDrawingAtOnce) {
    QM_REQUIRE_GPU();
    QueuedFrames queued(true);
    PreviewEngine& engine = *queued.engine;
    ASSERT_TRUE(engine.isReady());
    EXPECT_FALSE(engine.renderFrame()) << "the refresh draws nothing itself";
    EXPECT_EQ(queued.frames->jobs.size(), 1u);
    for (double t : {1.0, 2.0, 3.0}) {
        engine.seek(t);
        queued.scheduler->drain();  // the player's seek completes
        engine.renderFrame();
    }
    EXPECT_EQ(queued.frames->jobs.size(), 1u) << "one job draws whatever is newest when it runs";
    EXPECT_EQ(engine.framesDrawn(), 0);
    queued.frames->runAll();
    queued.scheduler->drain();
    EXPECT_EQ(engine.framesDrawn(), 1) << "the frames asked for before 3 s were never drawn";
    EXPECT_EQ(engine.frameTime(), 3.0);
    // Nothing changed: nothing more is asked for.
    engine.renderFrame();
    EXPECT_TRUE(queued.frames->jobs.empty());

    QueuedFrames atOnce(false);
    ASSERT_TRUE(atOnce.engine->renderFrame());
    const QImage start = atOnce.engine->frame();
    atOnce.engine->seek(3);
    atOnce.scheduler->drain();
    ASSERT_TRUE(atOnce.engine->renderFrame());
    ASSERT_FALSE(engine.frame().isNull());
    EXPECT_EQ(engine.frame(), atOnce.engine->frame());
    EXPECT_NE(engine.frame(), start) << "the recording was not read";
}

TEST(PreviewFrames, WhilePlayingTheFrameAskedForIsTheOneDueWhenItArrives) {
    QM_REQUIRE_GPU();
    QueuedFrames queued(true);
    PreviewEngine& engine = *queued.engine;
    engine.play();
    engine.renderFrame();
    // The frame takes a tenth of a second to come back.
    queued.scheduler->advance(0.1);
    queued.frames->runAll();
    queued.scheduler->drain();
    ASSERT_EQ(engine.framesDrawn(), 1);
    EXPECT_NEAR(engine.frameTime(), 0.0, 1e-9);
    engine.renderFrame();
    queued.frames->runAll();
    queued.scheduler->drain();
    ASSERT_EQ(engine.framesDrawn(), 2);
    EXPECT_NEAR(engine.frameTime(), 0.2, 1e-6) << "asked at 0.1 s for the frame of 0.2 s";
    engine.pause();
}

}  // namespace
}  // namespace qm
