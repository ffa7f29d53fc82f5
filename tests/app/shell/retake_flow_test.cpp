#include <gtest/gtest.h>

#include "core/capture/capture_error.hpp"
#include "export/retake_splicer.hpp"
#include "generated/sample_project.hpp"
#include "shell_fakes.hpp"

namespace qm::test {
namespace {

using State = AppCoordinator::State;
using Kind = RecordingManifest::SourceKind;

// Small recordings made once per program: the project's (3 s) and a take (1 s).
std::filesystem::path fixture(bool take) {
    static const std::filesystem::path root = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "qm-retake-XXXXXX").string();
        EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
        return std::filesystem::path(pattern);
    }();
    static const bool made = [] {
        DemoProjectOptions options;
        options.width = 160;
        options.height = 100;
        options.fps = 10;
        options.includeCamera = false;
        options.includeSystemAudio = false;
        options.duration = 3;
        DemoProjectFactory::create(root / "talk.qmproj", options);
        options.duration = 1;
        DemoProjectFactory::create(root / "take.qmproj", options);
        return true;
    }();
    (void)made;
    return take ? root / "take.qmproj" : root / "talk.qmproj";
}

class RetakeFlowTest : public CoordinatorFixture {
protected:
    void SetUp() override {
        CoordinatorFixture::SetUp();
        settings->setCountdown(0);
        package = ProjectPackage(root / "Projects/Talk.qmproj");
        take = ProjectPackage(root / "Projects/Take.qmproj");
        takeResult = take;
        for (bool isTake : {false, true}) {
            const auto to = root / (isTake ? "Projects/Take.qmproj" : "Projects/Talk.qmproj");
            std::filesystem::create_directories(to.parent_path());
            std::filesystem::copy(fixture(isTake), to, std::filesystem::copy_options::recursive);
        }
        setSource(package, Kind::display, 2);
        setSource(take, Kind::display, 2);
    }

    void setSource(const ProjectPackage& p, Kind kind, std::optional<std::uint32_t> display,
                   std::optional<std::uint32_t> window = std::nullopt) {
        RecordingManifest manifest = p.loadManifest();
        manifest.source.kind = kind;
        manifest.source.displayID = display;
        manifest.source.windowID = window;
        manifest.source.globalOrigin = {1700, 50};
        manifest.source.pointSize = {640, 400};
        p.saveManifest(manifest);
    }

    AppCoordinator& makeWithHooks() {
        auto& c = make();
        c.retakeHooks.windowExists = [this](std::uint32_t id) { return openWindows.count(id) > 0; };
        c.retakeHooks.saveAndCloseEditor = [this](const ProjectPackage& p) { panels.events.push_back("save+close:" + p.url.filename().string()); };
        c.retakeHooks.pauseAndCloseEditor = [this](const ProjectPackage& p) { panels.events.push_back("pause+close:" + p.url.filename().string()); };
        c.retakeHooks.setEditorNotice = nullptr;  // the panels hear the notice
        c.retakeHooks.holdApplication = [this](bool hold) { holds.push_back(hold); };
        c.retakeHooks.showStatus = [this](const std::optional<std::string>& status) { shownStatus.push_back(status); };
        shapeTake = [this](FakeTake& t) { t.package = takeResult; };
        return c;
    }

    // Records the retake of [start, end) and stops it, leaving the join to drainBackground().
    void recordRetake(AppCoordinator& c, double start, double end) {
        c.startRetake(package, TimeRange{start, end});
        ASSERT_EQ(c.state(), State::recording);
        scheduler.advanceBy(1.0);
        c.finishRecording();
    }

    ProjectPackage package;
    ProjectPackage take;
    std::optional<ProjectPackage> takeResult;
    std::set<std::uint32_t> openWindows;
    std::vector<bool> holds;  // the program kept running while no editor is open, then let go
    std::vector<std::optional<std::string>> shownStatus;
};

TEST_F(RetakeFlowTest, TheRecordingsSourceChoosesWhatIsRecordedAgain) {
    struct Case {
        Kind kind;
        std::optional<std::uint32_t> display;
        std::optional<std::uint32_t> window;
        bool windowOpen;
        CaptureTarget target;
    } cases[] = {
        {Kind::display, 2, std::nullopt, false, CaptureTarget::display(2)},
        {Kind::display, std::nullopt, std::nullopt, false, CaptureTarget::display(1)},  // the main display
        {Kind::window, 2, 77, true, CaptureTarget::window(77)},
        {Kind::window, 2, 77, false, CaptureTarget::display(2)},  // the window has closed
        // Global origin (1700, 50) on display 2 at (1600, 0): the area starts at (100, 50).
        {Kind::area, 2, std::nullopt, false, CaptureTarget::area(2, Rect2{100, 50, 640, 400})},
    };
    for (const Case& test : cases) {
        takes = {};
        panels.alerts.clear();
        auto& c = makeWithHooks();
        setSource(package, test.kind, test.display, test.window);
        if (test.windowOpen) openWindows = {77};
        c.startRetake(package, TimeRange{4, 7.5});
        ASSERT_EQ(takes.requests.size(), 1u);
        EXPECT_EQ(takes.requests[0].target, test.target);
        ASSERT_EQ(panels.alerts.size(), 1u);
        EXPECT_EQ(panels.alerts[0].title, "Recording a new take for 0:03 of your video. Stop when you're done.");
        EXPECT_EQ(panels.alerts[0].windowTitle, "New Take") << "a title bar too narrow for the sentence";
        ASSERT_TRUE(c.pendingRetake());
        EXPECT_EQ(c.pendingRetake()->start, 4);
        EXPECT_EQ(c.pendingRetake()->end, 7.5);
        if (test.target == CaptureTarget::display(2)) {
            ASSERT_TRUE(c.targetScreen());
            EXPECT_EQ(c.targetScreen()->displayID, 2u);
        }
        c.confirmDeleteRecording();  // a deleted take reopens the project
        scheduler.advanceBy(0);
        EXPECT_FALSE(c.pendingRetake());
        openWindows.clear();
    }
    EXPECT_EQ(panels.count("save+close:Talk.qmproj"), 5);
    EXPECT_EQ(panels.count("open"), 5);
}

TEST_F(RetakeFlowTest, RecordingsThatAreNotScreenRecordingsAreRefusedAndTheEditorStaysOpen) {
    for (Kind kind : {Kind::device, Kind::imported, Kind::demo}) {
        panels.alerts.clear();
        auto& c = makeWithHooks();
        setSource(package, kind, 1);
        c.startRetake(package, TimeRange{1, 2});
        ASSERT_EQ(panels.alerts.size(), 1u);
        EXPECT_EQ(panels.alerts[0].title, "This project can't be retaken");
        EXPECT_EQ(panels.alerts[0].text, "Retakes need a screen recording made in Quillmere.");
        EXPECT_FALSE(c.pendingRetake());
    }
    EXPECT_EQ(takes.made, 0);
    EXPECT_EQ(panels.count("save+close:Talk.qmproj"), 0);

    // An unreadable manifest: nothing at all, silently.
    auto& c = makeWithHooks();
    std::filesystem::remove(package.manifestURL());
    panels.alerts.clear();
    c.startRetake(package, TimeRange{1, 2});
    EXPECT_TRUE(panels.alerts.empty());
    EXPECT_EQ(takes.made, 0);
}

TEST_F(RetakeFlowTest, ARetakeThatCannotStartReopensTheProjectAtOnce) {
    auto& c = makeWithHooks();
    panels.access = false;
    c.startRetake(package, TimeRange{1, 2});
    EXPECT_EQ(panels.count("onboarding"), 1);
    EXPECT_FALSE(c.pendingRetake());
    EXPECT_TRUE(panels.opened.empty());  // once the closed editor has gone
    scheduler.advanceBy(0);
    ASSERT_EQ(panels.opened.size(), 1u);
    EXPECT_EQ(panels.opened[0], package);
    // A take that cannot be made says why and reopens the project too.
    panels.access = true;
    makeError = std::make_exception_ptr(CaptureError::noContent("No screen to record."));
    c.startRetake(package, TimeRange{1, 2});
    EXPECT_FALSE(c.pendingRetake());
    EXPECT_EQ(panels.alerts.back().title, "Recording couldn't start");
    scheduler.advanceBy(0);
    ASSERT_EQ(panels.opened.size(), 2u);
    EXPECT_EQ(holds, (std::vector<bool>{true, false, true, false}));
    makeError = nullptr;
    // Only while idle or picking.
    c.startRecording(CaptureTarget::display(1), 0);
    c.startRetake(package, TimeRange{1, 2});
    EXPECT_FALSE(c.pendingRetake());
}

TEST_F(RetakeFlowTest, AFinishedTakeIsJoinedInAndTheProjectReopensWithANotice) {
    auto& c = makeWithHooks();
    std::vector<std::optional<std::string>> statuses;
    c.setObserver([&](AppCoordinator::Published field) {
        if (field == AppCoordinator::Published::retakeStatus) statuses.push_back(c.retakeStatus());
    });
    recordRetake(c, 1, 2);
    EXPECT_EQ(c.state(), State::idle);
    EXPECT_EQ(c.retakeStatus(), "Joining the new take\u2026");
    EXPECT_TRUE(panels.opened.empty());  // not before the join is done

    scheduler.drainBackground();
    scheduler.advanceBy(0);
    EXPECT_FALSE(c.retakeStatus());
    ASSERT_EQ(panels.opened.size(), 1u);
    EXPECT_EQ(panels.opened[0], package);
    EXPECT_EQ(panels.notices, (std::vector<std::string>{"The new take is in. To go back, choose Undo Retake… in the Tools menu."}));
    EXPECT_FALSE(std::filesystem::exists(take.url));  // the take's own package is gone
    EXPECT_NEAR(package.loadManifest().duration, 3.0, 1e-9);  // 3 − 1 + 1
    EXPECT_TRUE(RetakeSplicer::hasBackup(package));
    EXPECT_EQ(statuses.size(), 2u);
    EXPECT_EQ(shownStatus, (std::vector<std::optional<std::string>>{"Joining the new take\u2026", std::nullopt}));

    c.undoRetake(package);
    scheduler.advanceBy(0);
    EXPECT_EQ(panels.count("pause+close:Talk.qmproj"), 1);
    EXPECT_EQ(panels.notices.back(), "Back to the recording before the retake.");
    EXPECT_FALSE(RetakeSplicer::hasBackup(package));
    EXPECT_EQ(panels.opened.size(), 2u);
    EXPECT_EQ(holds, (std::vector<bool>{true, false, true, false}));
    // A second undo has nothing to go back to and says so.
    c.undoRetake(package);
    scheduler.advanceBy(0);
    EXPECT_EQ(panels.notices.back(), "There's no earlier recording to go back to.");
}

// A project with a transcript loses the words of the replaced part in the join: the reopened
// editor is asked to hear the new take's part (here 1 s of take for [1, 2.5)), and the notice
// says its captions are missing until then.
TEST_F(RetakeFlowTest, AJoinedTakesPartIsTranscribedAgainWhenTheProjectHadATranscript) {
    Project project = package.loadProject();
    project.transcript = Transcript{"pocketsphinx", "en-US", {TranscriptWord{Uuid::random(), "gone", 1.2, 1.6, 1, false}}};
    package.saveProject(project);
    auto& c = makeWithHooks();
    std::vector<std::pair<std::string, TimeRange>> asked;
    c.retakeHooks.transcribeNewPart = [&](const ProjectPackage& p, const TimeRange& part) {
        asked.emplace_back(p.url.filename().string(), part);
    };
    recordRetake(c, 1, 2.5);
    scheduler.drainBackground();
    scheduler.advanceBy(0);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].first, "Talk.qmproj");
    EXPECT_NEAR(asked[0].second.start, 1, 1e-9);
    EXPECT_NEAR(asked[0].second.end, 2, 1e-6);
    EXPECT_TRUE(package.loadProject().transcript->words.empty()) << "the old take's word went with it";
    EXPECT_EQ(panels.notices,
              (std::vector<std::string>{"The new take is in; its captions are being made and are missing until then. To "
                                        "go back, choose Undo Retake… in the Tools menu."}));
}

TEST_F(RetakeFlowTest, ATakeThatCannotBeJoinedIsKeptAsItsOwnProject) {
    RecordingManifest manifest = take.loadManifest();
    manifest.tracks.screen.reset();
    take.saveManifest(manifest);
    const std::string projectBefore = readWholeFile(package.projectURL());
    auto& c = makeWithHooks();
    recordRetake(c, 1, 2);
    scheduler.drainBackground();
    scheduler.advanceBy(0);
    ASSERT_EQ(panels.notices.size(), 1u);
    EXPECT_EQ(panels.notices[0],
              "The new take couldn't be joined, so it was kept as its own project. The recording has no screen track.");
    EXPECT_TRUE(std::filesystem::exists(take.manifestURL()));
    EXPECT_EQ(readWholeFile(package.projectURL()), projectBefore);
    EXPECT_FALSE(RetakeSplicer::hasBackup(package));
    EXPECT_EQ(panels.opened.size(), 1u);
}

TEST_F(RetakeFlowTest, ATakeTooShortToKeepReopensTheProjectUnchanged) {
    takeResult.reset();
    auto& c = makeWithHooks();
    recordRetake(c, 1, 2);
    scheduler.advanceBy(0);
    ASSERT_EQ(panels.alerts.size(), 2u);  // the start's alert, then this one
    EXPECT_EQ(panels.alerts[1].title, "That take was too short to use.");
    EXPECT_EQ(panels.alerts[1].text, "");
    ASSERT_EQ(panels.opened.size(), 1u);
    EXPECT_EQ(panels.opened[0], package);
    EXPECT_FALSE(c.retakeStatus());
    EXPECT_FALSE(RetakeSplicer::hasBackup(package));
}

}  // namespace
}  // namespace qm::test
