// A take with the accessibility bus running: a click on a Qt push button logs it as an
// "AXButton" with its title, and keys typed into a focused password field are not logged.
// Runs under scripts/with-services.sh --a11y: the real bus launcher on a private session bus,
// found the way the desktop publishes it (org.a11y.Bus), not by its socket's name.
#include <atspi/atspi.h>
#include <dbus/dbus.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "capture/capture_controller.hpp"
#include "capture_test_support.hpp"
#include "support/test_settings.hpp"

namespace qm {
namespace {

using namespace std::chrono_literals;

void run(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

struct Helper {
    pid_t pid = -1;
    // `plainAt`: a window at that x, with a plain text field, kept off the accessibility bus.
    explicit Helper(std::optional<int> plainAt = std::nullopt) {
        pid = ::fork();
        if (pid == 0) {
            ::setenv("QT_QPA_PLATFORM", "xcb", 1);
            if (plainAt) {
                ::unsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
                ::unsetenv("QT_ACCESSIBILITY");
                const std::string x = std::to_string(*plainAt);
                ::execl(QM_A11Y_WINDOW, QM_A11Y_WINDOW, "--plain", x.c_str(), static_cast<char*>(nullptr));
            } else {
                ::setenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1", 1);
                ::setenv("QT_ACCESSIBILITY", "1", 1);
                ::execl(QM_A11Y_WINDOW, QM_A11Y_WINDOW, static_cast<char*>(nullptr));
            }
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

// Asks `done` every 20 ms for up to a minute; answers whether it came true.
bool keepsAsking(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// The accessibility bus once the helper window called `name` is on screen; null when no
// registry answers.
std::shared_ptr<Accessibility> accessibilityOnceShown(const std::string& name) {
    run("for i in $(seq 100); do xdotool search --name " + name + " >/dev/null 2>&1 && break; sleep 0.1; done");
    std::shared_ptr<Accessibility> a11y;
    for (int i = 0; i < 50 && !a11y; ++i) {
        a11y = openAtspiAccessibility();
        if (!a11y) std::this_thread::sleep_for(100ms);
    }
    return a11y;
}

// The keys the take has logged so far.
std::string typedKeys(CaptureController& take) {
    std::string typed;
    try {
        for (const auto& key : take.package().loadKeyEvents()) typed += key.key;
    } catch (const std::exception&) {
    }
    return typed;
}

// A take of the whole screen that logs keys (and clicked elements when asked), begun.
struct KeyTake {
    static CaptureRequest request(bool elements) {
        CaptureRequest r;
        r.target = CaptureTarget::display(0);
        r.frameRate = 15;
        r.captureKeystrokes = true;
        r.captureElements = elements;
        return r;
    }
    static CaptureEnvironment environment(const std::filesystem::path& folder) {
        CaptureEnvironment env = CaptureEnvironment::standard(test::takeSettings());
        env.settings.projectsFolder = [folder] { return folder.string(); };
        env.settings.setActiveRecordingPath = [](const std::optional<std::string>&) {};
        return env;
    }
    KeyTake(const std::filesystem::path& folder, bool elements)
        : controller(request(elements), nullptr, nullptr, environment(folder)) {
        controller.start();
        controller.begin();
    }
    CaptureController controller;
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
    KeyTake keyTake(scratch.path(), true);
    CaptureController& take = keyTake.controller;
    // Each click waits until the window's focus, as the bus tells it, has followed it.
    const auto focusBecomes = [&](bool secure) {
        return keepsAsking([&] { return a11y->focusIsSecure() == std::optional<bool>(secure); });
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
    keepsAsking([&] { return typedKeys(take).find("ok") != std::string::npos; });
    // Long enough to keep, by the take's own clock.
    keepsAsking([&] { return take.clock().elapsed() >= CaptureController::minimumKeptSeconds + 0.1; });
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

// Keys typed into a program the accessibility bus cannot see (a terminal, a toolkit without a
// bridge) may be a password: only shortcuts are logged there.
TEST(AccessibleTakeService, KeysTypedIntoAProgramHiddenFromAccessibilityAreOnlyShortcuts) {
    Helper hidden(500);
    const std::shared_ptr<Accessibility> a11y = accessibilityOnceShown("qm-plain-window");
    ASSERT_TRUE(a11y) << "no accessibility bus";

    testing::ScratchFolder scratch;
    KeyTake keyTake(scratch.path(), false);
    CaptureController& take = keyTake.controller;
    run("xdotool mousemove 640 136 click 1");
    // The plain window has the keyboard: nothing the bus knows holds the focus.
    ASSERT_TRUE(keepsAsking([&] { return !a11y->focusIsSecure().has_value(); })) << "the focus stayed on the bus";
    run("xdotool type s3cret");
    run("xdotool key ctrl+a");
    ASSERT_TRUE(keepsAsking([&] { return !typedKeys(take).empty(); })) << "the shortcut never reached the log";
    ASSERT_TRUE(keepsAsking([&] { return take.clock().elapsed() >= CaptureController::minimumKeptSeconds + 0.1; }));
    const auto kept = take.stop();
    ASSERT_TRUE(kept);
    std::string typed;
    for (const auto& key : kept->loadKeyEvents()) typed += key.key;
    EXPECT_EQ(typed.find("s3cret"), std::string::npos) << typed;
    EXPECT_EQ(typed, "a") << "only the shortcut";
}

// The descriptors the default main context watches: the ones the program's event loop reads
// and answers on the main thread.
std::set<int> mainLoopDescriptors() {
    GMainContext* context = g_main_context_default();
    if (!g_main_context_acquire(context)) return {};
    gint priority = 0;
    g_main_context_prepare(context, &priority);
    std::vector<GPollFD> fds(64);
    gint timeout = 0;
    gint count = g_main_context_query(context, G_MAXINT, &timeout, fds.data(), static_cast<gint>(fds.size()));
    if (count > static_cast<gint>(fds.size())) {
        fds.resize(static_cast<std::size_t>(count));
        count = g_main_context_query(context, G_MAXINT, &timeout, fds.data(), count);
    }
    g_main_context_check(context, priority, fds.data(), count);
    g_main_context_release(context);
    std::set<int> descriptors;
    for (gint i = 0; i < count; ++i) descriptors.insert(fds[static_cast<std::size_t>(i)].fd);
    return descriptors;
}

// The accessibility library answers only under its lock: the program's event loop, which runs
// the default main context on the main thread, never reads its bus nor runs its handlers
// beside a take's lookups on other threads.
TEST(AccessibleTakeService, TheProgramsEventLoopNeverRunsTheAccessibilityLibrary) {
    Helper window;
    const std::shared_ptr<Accessibility> a11y = accessibilityOnceShown("qm-a11y-window");
    ASSERT_TRUE(a11y) << "no accessibility bus";
    a11y->elementAtPoint({120, 60});
    int bus = -1;
    ASSERT_TRUE(dbus_connection_get_unix_fd(atspi_get_a11y_bus(), &bus));
    EXPECT_FALSE(mainLoopDescriptors().contains(bus)) << "the main loop reads the accessibility bus";
}

}  // namespace
}  // namespace qm
