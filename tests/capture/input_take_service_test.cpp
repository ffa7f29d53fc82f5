// Whole takes through the capture controller on the private Xvfb screen (1280 × 800): the
// kept package and its manifest, pauses, the Trash for a take too short to keep, and the
// pointer, click and key logs driven with xdotool.
#include <gtest/gtest.h>
#include <signal.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <atomic>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "capture/capture_controller.hpp"
#include "platform/desktop/trash.hpp"
#include "capture_test_support.hpp"
#include "core/package/file_io.hpp"
#include "core/package/recording_lock.hpp"
#include "platform/media/media_probe.hpp"
#include "support/scoped_environment.hpp"
#include "support/test_settings.hpp"
#include "support/wait.hpp"
#include "x11_test_client.hpp"
#include "core/package/key_log.hpp"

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
        CaptureEnvironment env = CaptureEnvironment::standard(test::takeSettings());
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
    const testing::ScopedEnvironment dataHome("XDG_DATA_HOME", (scratch.path() / "data").c_str());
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
                CaptureEnvironment env = CaptureEnvironment::standard(test::takeSettings());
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

// An area take with a click at its centre and Ctrl+S, a, b typed; it stops once the click and
// the keys are in its logs, however late the input is read. (What comes while paused is left
// out of the logs: CursorRecorder.InputWhilePausedIsLeftOut.)
struct AreaResult {
    bool logged = false;
    double duration = 0;
    std::vector<CursorEvent> events;
    std::vector<KeyEvent> keys;
    CursorCatalog catalog;
    bool firstImage = false;
};

AreaResult areaTake(const fs::path& folder, bool onlyShortcuts, std::size_t keysExpected) {
    run("xdotool mousemove 500 400");
    CaptureRequest request;
    request.target = CaptureTarget::area(0, Rect2{100, 100, 800, 600});
    request.frameRate = 30;
    request.captureKeystrokes = true;
    request.logOnlyShortcuts = onlyShortcuts;
    Take take(request, folder, std::make_shared<OrdinaryFocus>());
    const ProjectPackage package = take.controller->package();
    run("xdotool click 1");
    run("xdotool key ctrl+s a b");
    AreaResult result;
    result.logged = test::waitFor([&] {
        int ups = 0;
        for (const auto& e : package.loadCursorLog().events) ups += e.kind == CursorEvent::Kind::up;
        return ups >= 1 && package.loadKeyEvents().size() >= keysExpected;
    });
    const auto kept = take.controller->stop();
    if (!kept) return result;
    result.duration = kept->loadManifest().duration;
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
        const AreaResult result = areaTake(scratch.path(), c.onlyShortcuts, c.keys.size());
        EXPECT_TRUE(result.logged) << "the click and the keys never reached the logs";
        int downs = 0, ups = 0, moves = 0;
        for (const auto& e : result.events) {
            if (e.kind == CursorEvent::Kind::move) ++moves;
            if (e.kind != CursorEvent::Kind::down && e.kind != CursorEvent::Kind::up) continue;
            (e.kind == CursorEvent::Kind::down ? downs : ups)++;
            EXPECT_NEAR(e.x, 0.5, 0.01);
            EXPECT_NEAR(e.y, 0.5, 0.01);
            EXPECT_EQ(e.button, 0);
        }
        EXPECT_EQ(downs, 1);
        EXPECT_EQ(ups, 1);
        // A pointer at rest: one move at the start and one a second after.
        EXPECT_GE(moves, 1);
        EXPECT_LE(moves, 2 + result.duration);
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
    const ProjectPackage package = take.controller->package();
    // Waits until the log, as written so far, holds an event of `kind` at the window's centre
    // after `since` (recording time): the recorder then reads positions in the window's frame
    // as it is now.
    const auto loggedAtCentre = [&](CursorEvent::Kind kind, double since) {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        for (;;) {
            for (const auto& e : package.loadCursorLog().events)
                if (e.kind == kind && e.t > since && std::abs(e.x - 0.5) < 0.01 && std::abs(e.y - 0.5) < 0.01)
                    return true;
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(20ms);
        }
    };
    run("xdotool mousemove 400 300");
    ASSERT_TRUE(loggedAtCentre(CursorEvent::Kind::move, -1));
    run("xdotool click 1");
    client.move(id, 600, 400);
    const double moved = take.controller->clock().elapsed();
    run("xdotool mousemove 800 550");
    ASSERT_TRUE(loggedAtCentre(CursorEvent::Kind::move, moved)) << "the moved frame was never read";
    run("xdotool click 1");
    ASSERT_TRUE(loggedAtCentre(CursorEvent::Kind::down, moved));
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

// A screen writer that fails mid-take keeps what it wrote: the take is kept with the part that
// reads back, its project is built, and the reason is reported, not taken for a take too short
// to keep. Each case runs the take in a fresh copy of this program, so its limit touches nothing
// else: files may not grow past 1.5 MB, or the projects folder is a 3 MB volume of its own
// (mounted in a private mount namespace, which needs the right to mount).
TEST(InputTakeService, FailedScreenWriterKeepsWhatItWroteAndSaysWhy) {
    enum class Limit { fileSize, smallVolume };
    struct Case {
        const char* name;
        Limit limit;
    };
    bool mountRefused = false;
    for (const Case& c : {Case{"file-size limit", Limit::fileSize}, Case{"full volume", Limit::smallVolume}}) {
        SCOPED_TRACE(c.name);
        testing::ScratchFolder scratch;
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            if (c.limit == Limit::fileSize) {
                ::signal(SIGXFSZ, SIG_IGN);
                struct rlimit limit{1'500'000, 1'500'000};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            } else {
                if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                    ::mount("tmpfs", scratch.path().c_str(), "tmpfs", 0, "size=3m") != 0)
                    ::_exit(77);
                ::setenv("QM_FAILING_TAKE_FULL_DISK", "1", 1);
            }
            ::setenv("QM_FAILING_TAKE_FOLDER", scratch.path().c_str(), 1);
            ::execl("/proc/self/exe", "capture_service_tests", "--gtest_filter=InputTakeService.FailingTakeOfTheCopy",
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == 77) {
            mountRefused = true;
            continue;
        }
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    // Said only after the cases that ran, whose failures still count.
    if (mountRefused) GTEST_SKIP() << "no right to mount a volume here: the full-volume case did not run";
}

// The copy's part of the test above; skipped when run on its own.
TEST(InputTakeService, FailingTakeOfTheCopy) {
    const char* folder = std::getenv("QM_FAILING_TAKE_FOLDER");
    if (!folder) GTEST_SKIP() << "runs only inside FailedScreenWriterKeepsWhatItWroteAndSaysWhy";
    const bool fullDisk = std::getenv("QM_FAILING_TAKE_FULL_DISK") != nullptr;
    testing::X11TestClient client;
    CaptureRequest request;
    request.frameRate = 30;
    Take take(request, folder);
    std::mutex noticeLock;
    std::string notice;
    take.controller->onMustFinish = [&](const std::string& text) {
        std::lock_guard guard(noticeLock);
        notice = text;
    };
    const auto heard = [&] {
        std::lock_guard guard(noticeLock);
        return !notice.empty();
    };
    // A still screen first, until more than the shortest kept take reads back: a fast machine
    // fills a half-second fragment of noise with more than the room there is, and a take that
    // fails in its first fragment has nothing to keep.
    const auto screenFile = take.controller->package().recordingURL() / "screen.mov";
    const auto calmUntil = std::chrono::steady_clock::now() + 60s;
    double calm = 0;
    while ((calm = testing::readableSeconds(screenFile)) < CaptureController::minimumKeptSeconds + 0.5 && !heard() &&
           std::chrono::steady_clock::now() < calmUntil)
        std::this_thread::sleep_for(100ms);
    ASSERT_GE(calm, CaptureController::minimumKeptSeconds + 0.5) << "the still screen was never written";
    // Then noise until the track outgrows the room it has.
    const auto window = client.window(0, 0, 640, 400, 0x102030u, 0);
    const auto deadline = std::chrono::steady_clock::now() + 180s;
    for (std::uint32_t i = 1; !heard() && std::chrono::steady_clock::now() < deadline; ++i) {
        client.noise(window, 640, 400, i);
        client.sync();
    }
    ASSERT_TRUE(heard()) << "the screen writer never failed";
    const double elapsed = take.controller->clock().elapsed();
    const auto kept = take.controller->stop();
    const ProjectPackage package = take.controller->package();
    ASSERT_TRUE(take.controller->screenFailure());
    if (fullDisk)
        EXPECT_EQ(notice, CaptureController::diskFullMessage);
    else
        EXPECT_EQ(notice.rfind("The screen recording failed", 0), 0u) << notice;
    ASSERT_TRUE(kept) << "nothing was kept";
    const RecordingManifest manifest = package.loadManifest();
    EXPECT_EQ(manifest.state, RecordingManifest::State::finished);
    EXPECT_GE(manifest.duration, CaptureController::minimumKeptSeconds);
    EXPECT_LE(manifest.duration, elapsed + 0.1);
    EXPECT_NEAR(probeMedia(package.recordingURL() / "screen.mov").duration, manifest.duration, 1e-6);
    EXPECT_TRUE(fs::exists(package.projectURL()));
    EXPECT_FALSE(fs::exists(package.url / std::string(ReservedSpace::fileName)));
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
        return testing::readableSeconds(ProjectPackage(found[0]).recordingURL() / "screen.mov");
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

// The start times, in seconds, of the movie fragments of a take in file order: the decode
// time ("tfdt") of each fragment ("moof") in the track's time scale ("mdhd").
std::vector<double> fragmentStarts(const fs::path& movie) {
    const std::string bytes = readWholeFile(movie, 1u << 30);
    auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at]) << 24 |
                                          static_cast<unsigned char>(bytes[at + 1]) << 16 |
                                          static_cast<unsigned char>(bytes[at + 2]) << 8 |
                                          static_cast<unsigned char>(bytes[at + 3]));
    };
    const std::size_t mdhd = bytes.find("mdhd");
    if (mdhd == std::string::npos || mdhd + 32 > bytes.size()) return {};
    const double scale = bytes[mdhd + 4] == 1 ? u32(mdhd + 24) : u32(mdhd + 16);
    std::vector<double> starts;
    for (std::size_t at = 0; at + 8 <= bytes.size();) {
        const std::size_t size = u32(at);
        if (size < 8 || at + size > bytes.size()) break;
        if (bytes.compare(at + 4, 4, "moof") == 0) {
            const std::size_t tfdt = bytes.find("tfdt", at);
            if (tfdt != std::string::npos && tfdt + 16 <= at + size && scale > 0) {
                const double time = bytes[tfdt + 4] == 1
                                        ? static_cast<double>(std::uint64_t(u32(tfdt + 8)) << 32 | u32(tfdt + 12))
                                        : static_cast<double>(u32(tfdt + 8));
                starts.push_back(time / scale);
            }
        }
        at += size;
    }
    return starts;
}

struct RecorderRun {
    pid_t pid = -1;
    fs::path output;
};

// qm-record recording the display into `folder`/takes for 30 s, its standard output in a file.
RecorderRun startRecorder(const fs::path& folder) {
    fs::create_directories(folder / "takes");
    RecorderRun run{::fork(), folder / "stdout.txt"};
    if (run.pid == 0) {
        std::FILE* out = std::fopen(run.output.c_str(), "w");
        if (out) ::dup2(::fileno(out), 1);
        ::execl(QM_RECORD_TOOL, QM_RECORD_TOOL, "--display", "0", "--seconds", "30", (folder / "takes").c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return run;
}

// Waits for the recorder to end: its exit status, or -1 when a signal ended it.
int exitStatus(const RecorderRun& run) {
    int status = 0;
    ::waitpid(run.pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Waits (up to a minute) for the take's package, then for `ready` of it.
std::optional<fs::path> waitForTake(const fs::path& folder, const std::function<bool(const fs::path&)>& ready) {
    const auto until = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < until) {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(folder / "takes", ec))
            if (ready(entry.path())) return entry.path();
        std::this_thread::sleep_for(20ms);
    }
    return std::nullopt;
}

// A take is written in fragments of about half a second, the first included, so that a crash
// at any moment loses at most about that much: a fragment ends with the first frame half a
// second or more after its start. The screen changes all the time, so frames come at the
// take's rate; on a busy machine one can come late, which lengthens that fragment alone.
TEST(InputTakeService, TheToolsTakeIsWrittenInHalfSecondFragments) {
    testing::ScratchFolder scratch;
    std::atomic<bool> painting{true};
    std::thread painter([&] {
        testing::X11TestClient x;
        const auto window = x.window(0, 0, 1280, 800, 0x202020, 0);
        for (std::uint32_t i = 0; painting; ++i) {
            if (!x.recolour(window, (i * 0x0a1b2c) & 0xffffff)) return;
            std::this_thread::sleep_for(15ms);
        }
    });
    RecorderRun run = startRecorder(scratch.path());
    ASSERT_GT(run.pid, 0);
    const auto package = waitForTake(scratch.path(), [](const fs::path& p) {
        std::error_code ec;
        return fs::exists(p / "recording" / "screen.mov", ec) && fragmentStarts(p / "recording" / "screen.mov").size() >= 6;
    });
    ::kill(run.pid, SIGKILL);
    ::waitpid(run.pid, nullptr, 0);
    painting = false;
    painter.join();
    ASSERT_TRUE(package);
    const auto starts = fragmentStarts(*package / "recording" / "screen.mov");
    ASSERT_GE(starts.size(), 6u);
    const auto frames = testing::readableFrameTimes(*package / "recording" / "screen.mov");
    ASSERT_FALSE(frames.empty());
    EXPECT_NEAR(frames.front(), starts.front(), 1e-3) << "frame times and fragment times share an origin";
    ASSERT_GE(frames.back(), starts[5]);
    for (std::size_t i = 1; i < starts.size(); ++i) {
        double lastInside = starts[i - 1];
        for (const double t : frames)
            if (t > starts[i - 1] && t < starts[i] - 1e-6) lastInside = std::max(lastInside, t);
        EXPECT_LT(lastInside - starts[i - 1], 0.5 + 1e-3) << "fragment " << i - 1 << " kept a frame it should have ended at";
    }
}

// SIGHUP (a closed terminal) finishes the take like SIGTERM: a complete package, status 0.
TEST(InputTakeService, HangingUpFinishesTheToolsTake) {
    testing::ScratchFolder scratch;
    RecorderRun run = startRecorder(scratch.path());
    ASSERT_GT(run.pid, 0);
    const auto package = waitForTake(scratch.path(), [](const fs::path& p) {
        std::error_code ec;
        return fs::exists(p / "recording" / "screen.mov", ec) &&
               testing::readableSeconds(p / "recording" / "screen.mov") >= 1.0;
    });
    ::kill(run.pid, SIGHUP);
    EXPECT_EQ(exitStatus(run), 0) << "ended by the signal";
    ASSERT_TRUE(package);
    EXPECT_EQ(ProjectPackage(*package).loadManifest().state, RecordingManifest::State::finished);
    EXPECT_FALSE(fs::exists(*package / ".recording.lock"));
}

// A take whose package folder is deleted while it records stops with an error and status 1,
// and prints no package path.
TEST(InputTakeService, DeletingTheTakesFolderStopsTheToolWithAnError) {
    testing::ScratchFolder scratch;
    RecorderRun run = startRecorder(scratch.path());
    ASSERT_GT(run.pid, 0);
    const auto package = waitForTake(scratch.path(), [](const fs::path& p) {
        std::error_code ec;
        return fs::exists(p / "recording" / "screen.mov", ec);
    });
    ASSERT_TRUE(package);
    // The tool may still be making the take's files: removed until nothing is left.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    std::error_code ec;
    while ((fs::remove_all(*package, ec), fs::exists(*package)) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    ASSERT_FALSE(fs::exists(*package));
    EXPECT_EQ(exitStatus(run), 1);
    EXPECT_EQ(readWholeFile(run.output), "");
}
#endif

}  // namespace
}  // namespace qm
