// A take with the accessibility bus running: a click on a Qt push button logs it as an
// "AXButton" with its title, and keys typed into a focused password field are not logged.
// Runs under scripts/with-services.sh --a11y: the real bus launcher on a private session bus,
// found the way the desktop publishes it (org.a11y.Bus), not by its socket's name.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "capture/capture_controller.hpp"
#include "capture_test_support.hpp"

namespace qm {
namespace {

using namespace std::chrono_literals;

void run(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

struct Helper {
    pid_t pid = -1;
    Helper() {
        pid = ::fork();
        if (pid == 0) {
            ::setenv("QT_QPA_PLATFORM", "xcb", 1);
            ::setenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1", 1);
            ::setenv("QT_ACCESSIBILITY", "1", 1);
            ::execl(QM_A11Y_WINDOW, QM_A11Y_WINDOW, static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    ~Helper() {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

TEST(AccessibleTakeService, ClickedButtonIsLoggedAndPasswordKeysAreNot) {
    Helper window;
    // Wait until the window is mapped and its accessible tree is on the bus.
    run("for i in $(seq 100); do xdotool search --name qm-a11y-window >/dev/null 2>&1 && break; sleep 0.1; done");
    std::shared_ptr<Accessibility> a11y;
    for (int i = 0; i < 50 && !(a11y && a11y->elementAtPoint({120, 60})); ++i) {
        a11y = openAtspiAccessibility();
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_TRUE(a11y) << "no accessibility bus";

    testing::ScratchFolder scratch;
    CaptureRequest request;
    request.target = CaptureTarget::display(0);
    request.frameRate = 15;
    request.captureKeystrokes = true;
    request.captureElements = true;
    CaptureEnvironment env = CaptureEnvironment::standard();
    const auto folder = scratch.path();
    env.settings.projectsFolder = [folder] { return folder.string(); };
    env.settings.setActiveRecordingPath = [](const std::optional<std::string>&) {};
    CaptureController take(request, nullptr, nullptr, env);
    take.start();
    take.begin();
    // Each click waits until the window's focus, as the bus tells it, has followed it.
    const auto focusBecomes = [&](bool secure) {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (a11y->focusIsSecure() != std::optional<bool>(secure) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
        return a11y->focusIsSecure() == std::optional<bool>(secure);
    };
    run("xdotool mousemove 120 60 click 1");
    ASSERT_TRUE(focusBecomes(false));
    run("xdotool mousemove 140 136 click 1");
    ASSERT_TRUE(focusBecomes(true)) << "the password field never had the focus";
    run("xdotool type hunter2");
    run("xdotool key ctrl+a");
    // Back on the button, typing is logged again.
    run("xdotool mousemove 120 60 click 1");
    ASSERT_TRUE(focusBecomes(false));
    run("xdotool type ok");
    // The last key reached the log before the take ends.
    const auto typedKeys = [&] {
        std::string typed;
        try {
            for (const auto& key : take.package().loadKeyEvents()) typed += key.key;
        } catch (const std::exception&) {
        }
        return typed;
    };
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (typedKeys().find("ok") == std::string::npos && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    // Long enough to keep, by the take's own clock.
    while (take.clock().elapsed() < CaptureController::minimumKeptSeconds + 0.1) std::this_thread::sleep_for(20ms);
    const auto kept = take.stop();
    ASSERT_TRUE(kept);
    EXPECT_FALSE(take.keysOnlyShortcuts());
    const auto elements = kept->loadElements();
    // The button, then the password field (or what holds it), then the button again.
    ASSERT_EQ(elements.size(), 3u);
    EXPECT_EQ(elements[2].role, "AXButton");
    EXPECT_NE(elements[1].role, "AXButton");
    EXPECT_EQ(elements[0].role, "AXButton");
    EXPECT_EQ(elements[0].label, std::optional<std::string>("Record Take"));
    EXPECT_NEAR(elements[0].rect.x, 40.0 / 1280, 0.02);
    std::string typed;
    for (const auto& key : kept->loadKeyEvents()) typed += key.key;
    EXPECT_EQ(typed, "ok");
    EXPECT_TRUE(kept->loadManifest().input.keystrokesCaptured);
}

}  // namespace
}  // namespace qm
