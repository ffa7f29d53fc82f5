#pragma once
// Driving the real program from a second thread, as a person would: the program runs its own
// launch sequence on the main thread; the driver asks the main thread what is shown, waits
// for it (generously: the machine may be busy) and acts with xdotool.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include <sys/prctl.h>
#include <unistd.h>

#include "app/shell/launch.hpp"
#include "support/screen_check.hpp"

namespace qm::test {

// A driven program that stops answering has hung; a slow machine answers in seconds and drives
// through in minutes. A watch armed with a limit and not disarmed in time prints every thread's
// stack and ends the run, so that a hung check says where it hung instead of running into the
// test runner's limit.
class HangWatch {
public:
    static HangWatch& instance() {
        static HangWatch* watch = new HangWatch;  // lives as long as the process
        return *watch;
    }
    // Arms a watch for `what`, to be disarmed with the number handed back within `limit`.
    int arm(std::chrono::seconds limit, std::string what) {
        std::lock_guard guard(lock_);
        armed_[++last_] = {std::chrono::steady_clock::now() + limit, std::move(what)};
        changed_.notify_all();
        return last_;
    }
    void disarm(int watch) {
        std::lock_guard guard(lock_);
        armed_.erase(watch);
    }

private:
    struct Armed {
        std::chrono::steady_clock::time_point deadline;
        std::string what;
    };

    HangWatch() {
        // A debugger of our own may read this process's threads on systems that allow a process
        // only its own children.
        ::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
        std::thread([this] { run(); }).detach();
    }
    void run() {
        std::unique_lock guard(lock_);
        for (;;) {
            if (armed_.empty()) {
                changed_.wait(guard);
                continue;
            }
            const auto now = std::chrono::steady_clock::now();
            for (const auto& [number, armed] : armed_) {
                if (armed.deadline > now) continue;
                std::fprintf(stderr, "Hung: %s. The threads:\n", armed.what.c_str());
                std::fflush(stderr);
                const std::string command = "gdb -p " + std::to_string(::getpid()) +
                                            " -batch -nx -ex 'set pagination off' -ex 'thread apply all bt' 1>&2";
                if (std::system(command.c_str()) != 0) std::fprintf(stderr, "(gdb could not read them)\n");
                std::abort();
            }
            changed_.wait_for(guard, std::chrono::seconds(1));
        }
    }

    std::mutex lock_;
    std::condition_variable changed_;
    std::map<int, Armed> armed_;
    int last_ = 0;
};

// Runs `f` on the program's main thread and hands back its result.
template <class F>
auto onMain(F f) {
    decltype(f()) result{};
    const int watch =
        HangWatch::instance().arm(std::chrono::seconds(240), "the program's main thread has not answered for 240 s");
    QMetaObject::invokeMethod(qApp, [&] { result = f(); }, Qt::BlockingQueuedConnection);
    HangWatch::instance().disarm(watch);
    return result;
}

// Asks the main thread until `done` holds; false after `seconds`.
inline bool waitUntil(const std::function<bool()>& done, int seconds = 60) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (onMain([&] { return done(); })) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// A pause between a person's actions (never a wait for the program: that is waitUntil).
inline void pace(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The visible top-level window of type T, or null. Main thread.
template <class T>
T* shown() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = dynamic_cast<T*>(w); t && t->isVisible()) return t;
    return nullptr;
}

// The visible widget of type T inside any top-level window, or null. Main thread.
template <class T>
T* shownInside() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible()) continue;
        for (QWidget* child : w->findChildren<QWidget*>())
            if (auto* t = dynamic_cast<T*>(child)) return t;
    }
    return nullptr;
}

inline QPoint centre(const QWidget* widget) {
    return onMain([&] { return widget->mapToGlobal(widget->rect().center()); });
}

inline void click(const QPoint& p) { xdotool("mousemove " + at(p) + " click 1"); }

// The whole screen, through the program's own connection.
inline QImage screenNow() {
    return onMain([] {
        return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    });
}

// Runs the program's launch sequence with `drive` on a second thread and ends the program when
// the driver is done; answers the program's exit status.
inline int runDrivenProgram(const std::function<void()>& drive) {
    std::atomic<bool> driven = false;
    const int watch = HangWatch::instance().arm(std::chrono::seconds(720), "the check has not ended in 720 s");
    std::thread driver([&] {
        while (!QCoreApplication::instance()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        drive();
        driven = true;
        QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    });
    static int argc = 1;
    static char name[] = "quillmere";
    static char* argv[] = {name, nullptr};
    const int status = runLaunchSequence(argc, argv, {"quillmere"}, std::nullopt);
    if (!driven) std::fprintf(stderr, "The program ended before its driver was done.\n");
    driver.join();
    HangWatch::instance().disarm(watch);
    EXPECT_TRUE(driven);
    return status;
}

// A fresh home of this run's own for the program ("<prefix>-<pid>" in the temporary folder):
// HOME there, the XDG folders under it, the videos folder (and so the projects folder) in it,
// the program on the X display; `settings`, when given, is its settings file.
inline std::filesystem::path freshHome(const std::string& prefix, const std::string& settings = {}) {
    const std::filesystem::path home = std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home / ".config" / "quillmere");
    if (!settings.empty()) std::ofstream(home / ".config" / "quillmere" / "settings.json") << settings;
    setenv("HOME", home.c_str(), 1);
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) unsetenv(name);
    setenv("XDG_VIDEOS_DIR", home.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    return home;
}

}  // namespace qm::test
