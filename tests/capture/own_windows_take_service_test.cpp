// The program's own windows in a take of the private Xvfb screen: windows that appear while
// recording are left out when the program may not show itself, and its recording controls
// are left out even when it may.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "capture/capture_controller.hpp"
#include "capture_test_support.hpp"
#include "platform/media/video_reader.hpp"
#include "support/scratch_folder.hpp"
#include "support/test_settings.hpp"
#include "support/wait.hpp"
#include "x11_test_client.hpp"

namespace qm {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The colour of the last recorded frame at (x, y) of the area, as 0xRRGGBB; 0xFFFFFFFF when
// no frame can be read (yet: a take's movie is read while it is written, too).
std::uint32_t lastFrameColourAt(const fs::path& movie, int x, int y) {
    std::optional<VideoFrame> last;
    try {
        VideoReader reader(movie);
        while (auto frame = reader.nextFrame()) last = frame;
    } catch (const std::exception&) {
        // The fragment being written: the frames before it count.
    }
    if (!last) return 0xFFFFFFFF;
    const std::uint8_t* p = last->pixels->pixel(x, y);
    return static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[0];
}

bool near(std::uint32_t colour, std::uint32_t expected) {
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((colour >> shift) & 0xFF) - static_cast<int>((expected >> shift) & 0xFF)) > 40)
            return false;
    return true;
}

constexpr std::uint32_t witnessColour = 0xE0E020;

// The program's recording controls as the test changes them while the take's thread reads them.
class Controls {
public:
    void set(std::set<std::uint32_t> windows) {
        std::lock_guard guard(lock_);
        windows_ = std::move(windows);
    }
    std::function<std::set<std::uint32_t>()> reader() {
        return [this] {
            std::lock_guard guard(lock_);
            return windows_;
        };
    }

private:
    std::mutex lock_;
    std::set<std::uint32_t> windows_;
};

// Records the area (100, 100, 600, 400) while `during` opens windows, then opens a window of
// another program (the witness, at (450, 20) of the area) and stops once the movie shows it: the
// windows opened before it have then had their time to show. Answers the kept package's
// screen movie.
fs::path recordArea(testing::X11TestClient& x, const fs::path& folder, bool showOwnWindows,
                    std::function<std::set<std::uint32_t>()> controls,
                    const std::function<void(const fs::path& writing)>& during) {
    CaptureRequest request;
    request.target = CaptureTarget::area(0, Rect2{100, 100, 600, 400});
    request.frameRate = 30;
    request.showOwnWindows = showOwnWindows;
    CaptureEnvironment env = CaptureEnvironment::standard(test::takeSettings());
    env.settings.projectsFolder = [folder] { return folder.string(); };
    env.settings.setActiveRecordingPath = [](const std::optional<std::string>&) {};
    env.accessibility = [] { return std::shared_ptr<Accessibility>(); };
    env.controlWindows = std::move(controls);
    CaptureController controller(request, nullptr, nullptr, env);
    controller.start();
    controller.begin();
    const fs::path writing = controller.package().recordingURL() / "screen.mov";
    during(writing);
    const xcb_window_t witness = x.window(550, 120, 60, 60, witnessColour, 1, "another program");
    const bool witnessed = test::waitFor([&] { return near(lastFrameColourAt(writing, 480, 50), witnessColour); });
    const auto kept = controller.stop();
    x.destroy(witness);
    EXPECT_TRUE(witnessed) << "the take never showed the other program's window";
    if (!kept) return {};
    return kept->recordingURL() / "screen.mov";
}

TEST(OwnWindowsTakeService, WindowsOpenedWhileRecordingFollowTheOwnWindowRule) {
    testing::ScratchFolder scratch;
    testing::X11TestClient x;
    const std::int64_t own = ::getpid();
    constexpr std::uint32_t red = 0xE02020, blue = 0x2040E0, green = 0x20C040;

    // Not allowed to show itself: an own window opened after the start stays out.
    {
        xcb_window_t window = 0;
        const fs::path movie = recordArea(x, scratch.path() / "hidden", false, nullptr,
                                          [&](const fs::path&) { window = x.window(300, 300, 200, 150, red, own, "own"); });
        ASSERT_FALSE(movie.empty());
        EXPECT_FALSE(near(lastFrameColourAt(movie, 300, 275), red)) << std::hex << lastFrameColourAt(movie, 300, 275);
        x.destroy(window);
    }

    // Allowed to show itself: an ordinary own window shows, a recording control does not.
    {
        xcb_window_t shown = 0, control = 0;
        Controls controls;
        const fs::path movie =
            recordArea(x, scratch.path() / "shown", true, controls.reader(), [&](const fs::path&) {
                shown = x.window(150, 200, 150, 150, blue, own, "editor");
                control = x.window(450, 200, 150, 150, green, own, "controls");
                controls.set({control});
            });
        ASSERT_FALSE(movie.empty());
        EXPECT_TRUE(near(lastFrameColourAt(movie, 125, 175), blue)) << std::hex << lastFrameColourAt(movie, 125, 175);
        EXPECT_FALSE(near(lastFrameColourAt(movie, 425, 175), green)) << std::hex << lastFrameColourAt(movie, 425, 175);
        x.destroy(shown);
        x.destroy(control);
    }
}

// A control hidden by the program is still in its window manager's frame until the manager hears
// of it, and a frame without a background of its own still shows the control meanwhile: the
// recording panel showed in the last frames of takes, hidden as the take finished. A control
// stays left out once hidden.
TEST(OwnWindowsTakeService, AHiddenControlStaysOutWhileItsFrameStillShowsIt) {
    testing::ScratchFolder scratch;
    testing::X11TestClient x;
    constexpr std::uint32_t green = 0x20C040, backdrop = 0x3050A0;
    const xcb_window_t under = x.window(100, 100, 600, 400, backdrop, 0, "another program's window");
    Controls controls;
    xcb_window_t holder = 0, panel = 0;
    const fs::path movie = recordArea(
        x, scratch.path() / "hidden control", true, controls.reader(), [&](const fs::path& writing) {
            holder = x.window(400, 300, 150, 100, 0x404040, 0, "the manager's frame");
            x.raise(holder);
            x.dropBackground(holder);
            panel = x.framed(holder, 150, 100, green);
            controls.set({panel});
            ASSERT_TRUE(test::waitFor([&] {
                const std::uint32_t colour = lastFrameColourAt(writing, 375, 250);
                return colour != 0xFFFFFFFF && near(colour, backdrop);
            })) << "the control was never left out";
            x.unmap(panel);
            controls.set({});
            ASSERT_TRUE(near(x.screenColourAt(475, 350), green)) << "the frame no longer shows the control: no case";
            // Pictures after the control went, while the take looks at the program's windows
            // again every 0.15 s.
            for (const std::uint32_t colour : {0xC02020u, 0xE0E0E0u}) {
                const xcb_window_t marker = x.window(120, 120, 40, 40, colour, 0, "something that changes");
                EXPECT_TRUE(test::waitFor([&] { return near(lastFrameColourAt(writing, 40, 40), colour); }));
                x.destroy(marker);
            }
        });
    ASSERT_FALSE(movie.empty());
    EXPECT_TRUE(near(lastFrameColourAt(movie, 375, 250), backdrop)) << std::hex << lastFrameColourAt(movie, 375, 250);
    x.destroy(panel);
    x.destroy(holder);
    x.destroy(under);
}

}  // namespace
}  // namespace qm
