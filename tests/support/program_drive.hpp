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
#include <mutex>
#include <string>
#include <thread>

#include <sys/prctl.h>
#include <unistd.h>

#include "app/shell/launch.hpp"
#include "support/screen_check.hpp"

namespace qm::test {

// A driven program whose main thread stops answering has hung; a slow machine answers in
// seconds. A call to the main thread left unanswered for four minutes prints every thread's
// stack and ends the run, so that a hung check says where it hung instead of running into the
// test runner's limit.
class MainThreadWatch {
public:
    static MainThreadWatch& instance() {
        static MainThreadWatch* watch = new MainThreadWatch;  // lives as long as the process
        return *watch;
    }
    void enter() {
        std::lock_guard guard(lock_);
        since_ = std::chrono::steady_clock::now();
        waiting_ = true;
        changed_.notify_all();
    }
    void leave() {
        std::lock_guard guard(lock_);
        waiting_ = false;
    }

private:
    static constexpr std::chrono::seconds limit{240};

    MainThreadWatch() {
        // A debugger of our own may read this process's threads on systems that allow a process
        // only its own children.
        ::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
        std::thread([this] { run(); }).detach();
    }
    void run() {
        std::unique_lock guard(lock_);
        for (;;) {
            if (!waiting_) {
                changed_.wait(guard);
                continue;
            }
            if (std::chrono::steady_clock::now() - since_ < limit) {
                changed_.wait_for(guard, std::chrono::seconds(1));
                continue;
            }
            std::fprintf(stderr, "The program's main thread has not answered for %lld s; its threads:\n",
                         static_cast<long long>(limit.count()));
            std::fflush(stderr);
            const std::string command = "gdb -p " + std::to_string(::getpid()) +
                                        " -batch -nx -ex 'set pagination off' -ex 'thread apply all bt' 1>&2";
            if (std::system(command.c_str()) != 0) std::fprintf(stderr, "(gdb could not read them)\n");
            std::abort();
        }
    }

    std::mutex lock_;
    std::condition_variable changed_;
    std::chrono::steady_clock::time_point since_;
    bool waiting_ = false;
};

// Runs `f` on the program's main thread and hands back its result.
template <class F>
auto onMain(F f) {
    decltype(f()) result{};
    MainThreadWatch::instance().enter();
    QMetaObject::invokeMethod(qApp, [&] { result = f(); }, Qt::BlockingQueuedConnection);
    MainThreadWatch::instance().leave();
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
