// Whole takes through the capture controller on the private Xvfb screen (1280 × 800): the
// kept package and its manifest, pauses, the Trash for a take too short to keep, and the
// pointer, click and key logs driven with xdotool.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <thread>

#include "capture/capture_controller.hpp"
#include "capture/trash.hpp"
#include "capture_test_support.hpp"
#include "core/package/recording_lock.hpp"
#include "platform/media/media_probe.hpp"
#include "x11_test_client.hpp"

namespace qm {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

void run(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

// The focus is an ordinary field, so every key may be logged.
class OrdinaryFocus final : public Accessibility {
public:
    std::unique_ptr<AccessibleElement> elementAtPoint(Point2) override { return nullptr; }
    std::optional<bool> focusIsSecure() override { return false; }
};

struct Take {
    std::map<std::string, std::string> stored;  // "activeRecordingPath" while it is set
    std::unique_ptr<CaptureController> controller;

    Take(const CaptureRequest& request, const fs::path& folder, std::shared_ptr<Accessibility> a11y = nullptr) {
        CaptureEnvironment env = CaptureEnvironment::standard();
        env.settings.projectsFolder = [folder] { return folder.string(); };
        env.settings.setActiveRecordingPath = [this](const std::optional<std::string>& path) {
            if (path)
                stored["activeRecordingPath"] = *path;
            else
                stored.erase("activeRecordingPath");
        };
        env.accessibility = [a11y] { return a11y; };
        controller = std::make_unique<CaptureController>(request, nullptr, nullptr, env);
        controller->start();
        controller->begin();
    }
};

TEST(InputTakeService, StillDisplayTakeWithAPauseIsKept) {
    testing::ScratchFolder scratch;
    CaptureRequest request;
    request.target = CaptureTarget::display(0);
    request.frameRate = 30;
    Take take(request, scratch.path());
    EXPECT_EQ(take.stored.count("activeRecordingPath"), 1u);
    const ProjectPackage package = take.controller->package();
    EXPECT_TRUE(RecordingLock::isHeld(package));
    // The take's times are compared with what its clock measured: a busy machine sleeps longer.
    RecordingClock& clock = take.controller->clock();
    std::this_thread::sleep_for(1500ms);
    const HostTime pausedAt = hostClockNow();
    const double recordedBeforePause = clock.elapsedAt(pausedAt);
    clock.pauseAt(pausedAt);
    std::this_thread::sleep_for(1000ms);
    const HostTime resumedAt = hostClockNow();
    if (auto resumed = clock.resumeAt(resumedAt)) take.controller->appendLatestFrame(*resumed);
    std::this_thread::sleep_for(1500ms);
    take.controller->addFlag();
    const double recordedBeforeStop = clock.elapsed();
    const HostTime stopCalled = hostClockNow();
    const auto kept = take.controller->stop();
    const double stopping = secondsFromNanos(hostClockNow() - stopCalled);
    ASSERT_TRUE(kept);
    EXPECT_EQ(take.stored.count("activeRecordingPath"), 0u);

    const RecordingManifest manifest = kept->loadManifest();
    EXPECT_EQ(manifest.state, RecordingManifest::State::finished);
    EXPECT_GE(recordedBeforeStop, 3.0);
    EXPECT_GE(manifest.duration, recordedBeforeStop);
    EXPECT_LE(manifest.duration, recordedBeforeStop + stopping);
    EXPECT_EQ(manifest.source.pixelSize, (Size2{1280, 800}));
    ASSERT_EQ(manifest.pauses.size(), 1u);
    EXPECT_NEAR(manifest.pauses[0].at, recordedBeforePause, 1e-6);
    EXPECT_NEAR(manifest.pauses[0].hostDuration, secondsFromNanos(resumedAt - pausedAt), 1e-6);
    EXPECT_EQ(manifest.input.cursorLog, std::optional<std::string>("cursor.bin"));
    EXPECT_FALSE(manifest.input.keystrokesCaptured);
    const MediaInfo info = probeMedia(kept->recordingURL() / "screen.mov");
    ASSERT_TRUE(info.video);
    // The screen track lasts as long as the take, give or take a frame.
    EXPECT_NEAR(info.duration, manifest.duration, 0.05);
    EXPECT_TRUE(fs::exists(kept->projectURL()));
    EXPECT_NO_THROW(kept->loadProject());
    EXPECT_FALSE(fs::exists(kept->url / std::string(RecordingLock::fileName)));
    EXPECT_FALSE(RecordingLock::isHeld(*kept));
    ASSERT_EQ(kept->loadFlags().size(), 1u);
    // A second stop or a cancel touches nothing.
    EXPECT_FALSE(take.controller->stop());
    take.controller->cancel();
    EXPECT_TRUE(fs::exists(kept->projectURL()));
}

TEST(InputTakeService, TooShortTakeGoesToTheTrash) {
    testing::ScratchFolder scratch;
    ::setenv("XDG_DATA_HOME", (scratch.path() / "data").c_str(), 1);
    CaptureRequest request;
    request.frameRate = 30;
    Take take(request, scratch.path() / "Projects");
    const fs::path url = take.controller->package().url;
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(take.controller->stop());
    EXPECT_FALSE(fs::exists(url));
    const fs::path trashed = scratch.path() / "data/Trash/files" / url.filename();
    EXPECT_TRUE(fs::exists(trashed / "recording/manifest.json"));
    EXPECT_TRUE(fs::exists(scratch.path() / "data/Trash/info" / (url.filename().string() + ".trashinfo")));
    EXPECT_FALSE(fs::exists(trashed / std::string(RecordingLock::fileName)));
    EXPECT_EQ(take.stored.count("activeRecordingPath"), 0u);
    ::unsetenv("XDG_DATA_HOME");
}

// Takes that log the clicked elements ask for the accessibility bus each time. Without one,
// the second take of the run used to end the process inside the accessibility library. In a
// child process, whose environment points at no session bus.
TEST(InputTakeService, EveryTakeOfARunWithoutAnAccessibilityBusRecords) {
    testing::ScratchFolder scratch;
    EXPECT_EXIT(
        {
            ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quillmere-test-bus", 1);
            ::unsetenv("AT_SPI_BUS_ADDRESS");
            int recorded = 0;
            for (int i = 0; i < 2; ++i) {
                CaptureRequest request;
                request.frameRate = 30;
                request.captureElements = true;
                CaptureEnvironment env = CaptureEnvironment::standard();
                env.settings.projectsFolder = [&scratch] { return (scratch.path() / "Projects").string(); };
                env.settings.setActiveRecordingPath = [](const std::optional<std::string>&) {};
                env.trash = [](const fs::path&) {};
                CaptureController controller(request, nullptr, nullptr, env);
                controller.start();
                controller.begin();
                std::this_thread::sleep_for(200ms);
                controller.stop();
                ++recorded;
            }
            std::exit(recorded == 2 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// An area take with a click at its centre and Ctrl+S, a, b typed, then x typed while paused.
struct AreaResult {
    std::vector<CursorEvent> events;
    std::vector<KeyEvent> keys;
    CursorCatalog catalog;
    bool firstImage = false;
};

AreaResult areaTake(const fs::path& folder, bool onlyShortcuts) {
    run("xdotool mousemove 500 400");
    CaptureRequest request;
    request.target = CaptureTarget::area(0, Rect2{100, 100, 800, 600});
    request.frameRate = 30;
    request.captureKeystrokes = true;
    request.logOnlyShortcuts = onlyShortcuts;
    Take take(request, folder, std::make_shared<OrdinaryFocus>());
    std::this_thread::sleep_for(300ms);
    run("xdotool click 1");
    run("xdotool key ctrl+s a b");
    std::this_thread::sleep_for(300ms);
    take.controller->clock().pauseAt(hostClockNow());
    run("xdotool key x click 1");
    std::this_thread::sleep_for(200ms);
    take.controller->clock().resumeAt(hostClockNow());
    std::this_thread::sleep_for(1500ms);
    const auto kept = take.controller->stop();
    AreaResult result;
    if (!kept) return result;
    result.events = kept->loadCursorLog().events;
    result.keys = kept->loadKeyEvents();
    result.catalog = kept->loadCursorCatalog();
    result.firstImage = fs::exists(kept->cursorsURL() / "0.png");
    return result;
}

TEST(InputTakeService, AreaTakeLogsClicksAndKeys) {
    testing::ScratchFolder scratch;
    struct Case {
        bool onlyShortcuts;
        std::vector<std::string> keys;
    };
    for (const Case& c : {Case{false, {"s", "a", "b"}}, Case{true, {"s"}}}) {
        const AreaResult result = areaTake(scratch.path(), c.onlyShortcuts);
        int downs = 0, ups = 0, moves = 0;
        for (const auto& e : result.events) {
            if (e.kind == CursorEvent::Kind::move) ++moves;
            if (e.kind != CursorEvent::Kind::down && e.kind != CursorEvent::Kind::up) continue;
            (e.kind == CursorEvent::Kind::down ? downs : ups)++;
            EXPECT_NEAR(e.x, 0.5, 0.01);
            EXPECT_NEAR(e.y, 0.5, 0.01);
            EXPECT_EQ(e.button, 0);
        }
        // One click while recording; the one made while paused is not logged.
        EXPECT_EQ(downs, 1);
        EXPECT_EQ(ups, 1);
        // A pointer at rest for about 2 s: one move at the start and about one a second.
        EXPECT_GE(moves, 1);
        EXPECT_LE(moves, 5);
        ASSERT_FALSE(result.catalog.entries.empty());
        EXPECT_EQ(result.catalog.entries[0].id, 0);
        EXPECT_TRUE(result.firstImage);
        std::vector<std::string> keys;
        for (const auto& k : result.keys) keys.push_back(k.key);
        EXPECT_EQ(keys, c.keys) << "only shortcuts: " << c.onlyShortcuts;
        ASSERT_FALSE(result.keys.empty());
        EXPECT_EQ(result.keys[0].mods, std::vector<std::string>{"ctrl"});
        for (std::size_t i = 1; i < result.keys.size(); ++i) EXPECT_TRUE(result.keys[i].mods.empty());
    }
}

// A window take: clicks are fractions of the window's frame, also after the window moved.
TEST(InputTakeService, WindowTakeFollowsTheMovedWindow) {
    testing::ScratchFolder scratch;
    testing::X11TestClient client;
    const auto id = client.window(200, 150, 400, 300, 0x3060a0, 0, "tracked");
    CaptureRequest request;
    request.target = CaptureTarget::window(id);
    request.frameRate = 30;
    Take take(request, scratch.path());
    std::this_thread::sleep_for(200ms);
    run("xdotool mousemove 400 300 click 1");
    run("xdotool windowmove " + std::to_string(id) + " 600 400");
    std::this_thread::sleep_for(300ms);
    run("xdotool mousemove 800 550 click 1");
    std::this_thread::sleep_for(300ms);
    const auto kept = take.controller->stop();
    ASSERT_TRUE(kept);
    int downs = 0;
    for (const auto& e : kept->loadCursorLog().events) {
        if (e.kind != CursorEvent::Kind::down) continue;
        ++downs;
        EXPECT_NEAR(e.x, 0.5, 0.01);
        EXPECT_NEAR(e.y, 0.5, 0.01);
    }
    EXPECT_EQ(downs, 2);
    client.destroy(id);
}

// A screen writer that fails mid-take (here: files may not grow past a few kilobytes) keeps
// the package as written and is reported, not finalized as a clean take. The take runs in a
// fresh copy of this program, so the size limit touches nothing else.
TEST(InputTakeService, FailedScreenWriterKeepsThePackageAndReportsIt) {
    testing::ScratchFolder scratch;
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::setenv("QM_FAILING_TAKE_FOLDER", scratch.path().c_str(), 1);
        ::execl("/proc/self/exe", "capture_service_tests", "--gtest_filter=InputTakeService.FailingTakeOfTheCopy",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The copy's part of the test above; skipped when run on its own.
TEST(InputTakeService, FailingTakeOfTheCopy) {
    const char* folder = std::getenv("QM_FAILING_TAKE_FOLDER");
    if (!folder) GTEST_SKIP() << "runs only inside FailedScreenWriterKeepsThePackageAndReportsIt";
    testing::X11TestClient client;
    CaptureRequest request;
    request.frameRate = 30;
    Take take(request, folder);
    std::string notice;
    take.controller->onMustFinish = [&notice](const std::string& text) { notice = text; };
    // Changing pictures so that the track outgrows the limit.
    for (int i = 0; i < 40; ++i) {
        client.window(40 * (i % 20), 30 * (i % 17), 300, 200, 0x102030u * (i + 1), 0);
        std::this_thread::sleep_for(50ms);
    }
    std::this_thread::sleep_for(2500ms);
    const auto kept = take.controller->stop();
    const ProjectPackage package = take.controller->package();
    EXPECT_FALSE(kept);
    ASSERT_TRUE(take.controller->screenFailure());
    EXPECT_EQ(notice.rfind("The screen recording failed", 0), 0u) << notice;
    EXPECT_TRUE(fs::exists(package.recordingURL() / "screen.mov"));
    EXPECT_EQ(package.loadManifest().state, RecordingManifest::State::recording);
    EXPECT_FALSE(fs::exists(package.projectURL()));
    EXPECT_FALSE(RecordingLock::isHeld(package));
    EXPECT_EQ(take.stored.count("activeRecordingPath"), 0u);
}

#ifdef QM_RECORD_TOOL
// The developer tool killed outright five seconds into a take: the kernel drops the lock and
// the fragments written so far stay readable.
TEST(InputTakeService, KilledRecorderLeavesAReadableTake) {
    testing::ScratchFolder scratch;
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::execl(QM_RECORD_TOOL, QM_RECORD_TOOL, "--display", "0", "--seconds", "30", scratch.path().c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // It is killed once its file holds three seconds, however long a busy machine took to
    // start the take.
    const auto packages = [&] {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(scratch.path())) found.push_back(entry.path());
        return found;
    };
    const auto recorded = [&] {
        const auto found = packages();
        if (found.size() != 1) return 0.0;
        const auto times = testing::readableFrameTimes(ProjectPackage(found[0]).recordingURL() / "screen.mov");
        return times.empty() ? 0.0 : times.back();
    };
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    while (recorded() < 3.0 && std::chrono::steady_clock::now() < deadline && ::waitpid(pid, nullptr, WNOHANG) == 0)
        std::this_thread::sleep_for(200ms);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ASSERT_EQ(packages().size(), 1u);
    const ProjectPackage package(packages()[0]);
    EXPECT_FALSE(RecordingLock::isHeld(package));
    EXPECT_EQ(package.loadManifest().state, RecordingManifest::State::recording);
    const auto times = testing::readableFrameTimes(package.recordingURL() / "screen.mov");
    ASSERT_FALSE(times.empty());
    EXPECT_GE(times.back(), 3.0);
}
#endif

}  // namespace
}  // namespace qm
