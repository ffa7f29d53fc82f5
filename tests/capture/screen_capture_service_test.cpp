// Real takes of the Xvfb screen that the test run starts (1280 × 800).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "capture_test_support.hpp"
#include "core/capture/capture_error.hpp"
#include "platform/media/media_probe.hpp"
#include "screen_take.hpp"
#include "x11_test_client.hpp"

namespace qm {
namespace {

using testing::ScratchFolder;

// The colour of one pixel of a decoded frame, as 0xRRGGBB.
std::uint32_t colourAt(const VideoFrame& frame, int x, int y) {
    const std::uint8_t* p = frame.pixels->pixel(x, y);
    return (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
}

// Near in every channel (the encoder's colour conversion moves values a little).
::testing::AssertionResult near(std::uint32_t actual, std::uint32_t expected, int tolerance = 24) {
    for (int shift : {16, 8, 0}) {
        const int a = static_cast<int>((actual >> shift) & 0xff), e = static_cast<int>((expected >> shift) & 0xff);
        if (std::abs(a - e) > tolerance) {
            char text[64];
            std::snprintf(text, sizeof text, "%06x is not near %06x", actual, expected);
            return ::testing::AssertionFailure() << text;
        }
    }
    return ::testing::AssertionSuccess();
}

void sleepSeconds(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }

class ScreenCaptureTest : public ::testing::Test {
protected:
    std::unique_ptr<ScreenSource> screen = openX11Screen();
    testing::X11TestClient client;
    ScratchFolder folder;

    std::uint32_t firstDisplay() { return screen->loadShareableContent().displays.at(0).displayID; }
};

TEST_F(ScreenCaptureTest, ListsTheDisplayAndWindowsWithTheirOwners) {
    const auto window = client.window(40, 60, 200, 100, 0x3366cc, 31337, "Listed window");
    const ShareableContent content = screen->loadShareableContent();
    ASSERT_FALSE(content.displays.empty());
    EXPECT_EQ(content.displays[0].frame, Rect2(0, 0, 1280, 800));
    EXPECT_EQ(content.displays[0].displayID, displayIDForOutputName(content.displays[0].name));
    const auto it = std::find_if(content.windows.begin(), content.windows.end(),
                                 [&](const ShareableWindow& w) { return w.windowID == window; });
    ASSERT_NE(it, content.windows.end());
    EXPECT_EQ(it->title, "Listed window");
    EXPECT_EQ(it->pid, 31337);
    EXPECT_EQ(it->frame, Rect2(40, 60, 200, 100));
    EXPECT_EQ(screen->ownOnScreenWindowNumbers(31337), (std::set<std::uint32_t>{window}));
}

TEST_F(ScreenCaptureTest, AStillScreenGivesTheHeartbeatsFrames) {
    client.window(0, 0, 1280, 800, 0x1e6f50, 0, "still");
    testing::ScreenTake take(*screen, CaptureTarget::display(firstDisplay()), folder.path());
    take.waitForStillScreen();
    take.begin();
    // The first frame and two heartbeats, however long a busy machine takes to get there.
    take.waitForWrittenFrames(3);
    const double length = take.end();

    const MediaInfo info = probeMedia(folder / "screen.mov");
    ASSERT_TRUE(info.video);
    EXPECT_EQ(info.video->width, 1280);
    EXPECT_EQ(info.video->height, 800);
    const auto times = testing::readableFrameTimes(folder / "screen.mov");
    // One frame at zero, the heartbeats, one at the end of the take as its clock measured it.
    ASSERT_GE(times.size(), 4u);
    EXPECT_EQ(times.front(), 0.0);
    EXPECT_NEAR(times.back(), length, 0.01);
    // Nothing changes on screen, so nothing comes between the heartbeats: each repeats the
    // frame only when 0.9 s passed since the one before.
    for (std::size_t i = 1; i + 1 < times.size(); ++i) EXPECT_GE(times[i] - times[i - 1], 0.9 - 0.002) << i;
    const auto frame = testing::firstFrame(folder / "screen.mov");
    EXPECT_TRUE(near(colourAt(*frame, 640, 400), 0x1e6f50));
}

TEST_F(ScreenCaptureTest, AWindowTakeLeavesOutWhatCoversIt) {
    const auto recorded = client.window(100, 100, 320, 240, 0x2050d0, 0, "recorded");
    testing::ScreenTake take(*screen, CaptureTarget::window(recorded), folder.path());
    take.begin();
    sleepSeconds(0.3);
    const auto cover = client.window(200, 150, 300, 200, 0xd02020, 0, "cover");
    client.raise(cover);
    sleepSeconds(0.8);
    take.end();

    const MediaInfo info = probeMedia(folder / "screen.mov");
    ASSERT_TRUE(info.video);
    EXPECT_EQ(info.video->width, 320);
    EXPECT_EQ(info.video->height, 240);
    VideoReader reader(folder / "screen.mov");
    int frames = 0;
    while (auto frame = reader.nextFrame()) {
        ++frames;
        // The covered corner of the window (its bottom right) still shows the window.
        EXPECT_TRUE(near(colourAt(*frame, 250, 180), 0x2050d0)) << "frame at " << frame->time;
    }
    EXPECT_GE(frames, 2);
}

TEST_F(ScreenCaptureTest, OwnWindowsOverTheAreaAreNotInTheFrames) {
    client.window(300, 200, 400, 300, 0xe0c020, 0, "beneath");           // someone else's window
    client.window(0, 0, 1280, 800, 0x101010, 0, "backdrop");
    client.raise(client.window(300, 200, 400, 300, 0xe0c020, 0, "beneath, above the backdrop"));
    const auto panel = client.window(350, 250, 120, 80, 0x20e040, getpid(), "own panel");
    client.raise(panel);
    const CaptureTarget area = CaptureTarget::area(firstDisplay(), Rect2(200, 150, 640, 400));
    testing::ScreenTake take(*screen, area, folder.path());
    EXPECT_TRUE(take.resolved.filter.excluded.contains(panel));
    sleepSeconds(0.2);
    take.begin();
    sleepSeconds(1.2);
    take.end();

    VideoReader reader(folder / "screen.mov");
    int frames = 0;
    while (auto frame = reader.nextFrame()) {
        ++frames;
        EXPECT_EQ(frame->pixels->width, 640);
        // Where the panel is (410, 290 on screen) the window beneath it shows.
        EXPECT_TRUE(near(colourAt(*frame, 410 - 200, 290 - 150), 0xe0c020)) << "frame at " << frame->time;
        EXPECT_TRUE(near(colourAt(*frame, 20, 20), 0x101010));
    }
    EXPECT_GE(frames, 2);
}

// An own window that appears during a take is left out once the filter is refreshed.
TEST_F(ScreenCaptureTest, AFilterRefreshLeavesOutAnOwnWindowThatAppeared) {
    client.window(0, 0, 1280, 800, 0x3050a0, 0, "backdrop");
    const CaptureTarget display = CaptureTarget::display(firstDisplay());
    testing::ScreenTake take(*screen, display, folder.path());
    EXPECT_TRUE(take.resolved.filter.excluded.empty());
    take.begin();
    sleepSeconds(0.3);
    const auto panel = client.window(600, 380, 100, 60, 0x20e040, getpid(), "own panel");
    client.raise(panel);
    sleepSeconds(0.3);
    const ContentFilter refreshed =
        displayFilter(screen->loadShareableContent(), firstDisplay(), false, false, OwnProcess{getpid(), {}});
    ASSERT_TRUE(refreshed.excluded.contains(panel));
    take.capturer->setFilter(refreshed);
    sleepSeconds(0.5);
    take.end();

    std::vector<std::uint32_t> centre;
    VideoReader reader(folder / "screen.mov");
    while (auto frame = reader.nextFrame()) centre.push_back(colourAt(*frame, 650, 410));
    ASSERT_GE(centre.size(), 3u);
    EXPECT_TRUE(near(centre.front(), 0x3050a0));
    EXPECT_TRUE(std::any_of(centre.begin(), centre.end(), [](std::uint32_t c) { return bool(near(c, 0x20e040)); }))
        << "until the refresh the panel was recorded";
    EXPECT_TRUE(near(centre.back(), 0x3050a0)) << "after the refresh the panel is gone from the picture";
}

// The program's tray icon sits inside another program's panel: only the icon is covered, with
// the panel's colour, and the panel and the rest of the screen stay as they are.
TEST_F(ScreenCaptureTest, TheOwnTrayIconIsCoveredWithThePanelAroundIt) {
    client.window(0, 0, 1280, 800, 0x3050a0, 0, "backdrop");
    const auto panel = client.window(1000, 0, 280, 28, 0xd7d7d7, 0, "panel");
    client.raise(panel);
    const auto icon = client.embedded(panel, 200, 3, 22, 22, 0xf03030);
    const CaptureTarget display = CaptureTarget::display(firstDisplay());
    testing::ScreenTake take(*screen, display, folder.path());
    const ContentFilter filter =
        displayFilter(screen->loadShareableContent(), firstDisplay(), false, false, OwnProcess{getpid(), {icon}});
    ASSERT_TRUE(filter.excluded.contains(icon));
    // The stream is already running: let it grab again with the filter, and then settle (a grab
    // under way when the filter changed is followed at once by the filtered one), before the take
    // begins, so its first frame is a filtered one.
    take.waitForFirstFrame();
    const auto before = take.capturer->statistics().delivered;
    take.capturer->setFilter(filter);
    take.waitForGrabAfter(before);
    take.waitForStillScreen();
    take.begin();
    take.waitForWrittenFrames(2);
    take.end();

    VideoReader reader(folder / "screen.mov");
    int frames = 0;
    while (auto frame = reader.nextFrame()) {
        ++frames;
        EXPECT_TRUE(near(colourAt(*frame, 1211, 14), 0xd7d7d7)) << "the icon, at " << frame->time;
        EXPECT_TRUE(near(colourAt(*frame, 1100, 14), 0xd7d7d7)) << "the panel, at " << frame->time;
        EXPECT_TRUE(near(colourAt(*frame, 640, 400), 0x3050a0)) << "the screen, at " << frame->time;
    }
    EXPECT_GE(frames, 2);
}

// A window manager takes a hidden panel out of its frame before it unmaps the frame, and a frame
// without a background still shows the panel meanwhile: the countdown showed in the first frame of
// takes. The frame that held a left-out window is left out with it until it goes.
TEST_F(ScreenCaptureTest, TheFrameThatHeldALeftOutWindowIsLeftOutUntilItGoes) {
    client.window(0, 0, 1280, 800, 0x3050a0, 0, "backdrop");
    const auto marker = client.window(20, 20, 40, 40, 0x808080, 0, "something that changes");
    const auto holder = client.window(600, 380, 100, 60, 0x404040, 0, "the manager's frame");
    client.raise(holder);
    client.dropBackground(holder);
    const auto panel = client.framed(holder, 100, 60, 0x20e040);
    const CaptureTarget display = CaptureTarget::display(firstDisplay());
    testing::ScreenTake take(*screen, display, folder.path());
    const ContentFilter filter =
        displayFilter(screen->loadShareableContent(), firstDisplay(), false, false, OwnProcess{getpid(), {panel}});
    ASSERT_TRUE(filter.excluded.contains(panel));
    take.waitForFirstFrame();
    take.capturer->setFilter(filter);
    take.waitForStillScreen();

    client.letGo(panel, 600, 380);
    ASSERT_TRUE(near(client.screenColourAt(650, 410), 0x20e040)) << "the frame no longer shows the panel: no case";
    // A change elsewhere makes the stream grab the screen as it is now, for the take's first frame.
    const auto grabbed = take.capturer->statistics().delivered;
    client.recolour(marker, 0xa0a0a0);
    take.waitForGrabAfter(grabbed);
    take.begin();
    client.destroy(holder);  // the manager is done with it
    client.recolour(marker, 0xc0c0c0);
    take.waitForWrittenFrames(2);
    take.end();

    VideoReader reader(folder / "screen.mov");
    int frames = 0;
    while (auto frame = reader.nextFrame()) {
        ++frames;
        EXPECT_TRUE(near(colourAt(*frame, 650, 410), 0x3050a0)) << "the panel's frame, at " << frame->time;
    }
    EXPECT_GE(frames, 2);
}

TEST_F(ScreenCaptureTest, AClosedWindowIsReportedAsLost) {
    const auto window = client.window(10, 10, 100, 100, 0x808080, 0, "closing");
    const ShareableContent content = screen->loadShareableContent();
    const ResolvedTarget resolved = resolveCaptureTarget(content, CaptureTarget::window(window), false, false, {});
    auto frames = screen->openFrames(resolved);
    EXPECT_TRUE(frames->grabIfChanged());
    client.destroy(window);
    // The server tells the capture connection in its own time: ask until it knows, 30 s at most.
    bool lost = false;
    for (int attempt = 0; attempt < 600 && !lost; ++attempt) {
        try {
            frames->grabIfChanged();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } catch (const CaptureError&) {
            lost = true;
        }
    }
    EXPECT_TRUE(lost) << "a grab of a closed window must report it as lost";
}

// A take killed outright leaves a movie that reads up to its last fragment.
TEST_F(ScreenCaptureTest, ATakeKilledAfterFiveSecondsStaysReadable) {
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execl(QM_CAPTURE_HELPER, QM_CAPTURE_HELPER, folder.path().c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    FILE* helper = fdopen(out[0], "r");
    char line[64] = {};
    const bool started = fgets(line, sizeof line, helper) != nullptr;
    // Killed once its file holds three seconds, however long a busy machine takes for them.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (started && std::chrono::steady_clock::now() < deadline && waitpid(pid, nullptr, WNOHANG) == 0) {
        if (testing::readableSeconds(folder / "screen.mov") >= 3.0) break;
        sleepSeconds(0.2);
    }
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    fclose(helper);
    ASSERT_TRUE(started);
    EXPECT_STREQ(line, "RECORDING\n");
    EXPECT_TRUE(WIFSIGNALED(status));

    const auto times = testing::readableFrameTimes(folder / "screen.mov");
    ASSERT_FALSE(times.empty());
    EXPECT_GE(times.back(), 3.0);
}

}  // namespace
}  // namespace qm
