// How long the UI thread stands still while an editor plays and another window opens over it,
// and how long that window waits for its first paint: a 1 ms heartbeat timer runs on the UI
// thread; the sample project plays in an editor window for a second, then an alert opens over
// it and the editor plays on for another second. "stall_ms" is the longest gap between beats
// over those two seconds, "alert_paint_ms" the time from the alert's show to its first paint,
// "preview_fps" the frames the preview drew a second. Each figure is the worst of three runs.
//
//   scripts/with-services.sh --x11 -- build/bin/bench_ui_stall
// and on two busy cores:
//   stress-ng --cpu 2 --taskset 0,1 & scripts/with-services.sh --x11 -- taskset -c 0,1 build/bin/bench_ui_stall
//
// Runs with a private HOME (the bench's own folder), so no setting or project of the user is
// read or written.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>

#include "app/editor/editor_window.hpp"
#include "app/editor/project_opener.hpp"
#include "app/look/dark_style.hpp"
#include "app/shell/editor_mode.hpp"
#include "app/shell/launch_switches.hpp"
#include "bench/bench_folder.hpp"
#include "editor/preview_engine.hpp"
#include "generated/sample_project.hpp"

namespace qm {
namespace {

BenchFolder& home() {
    static BenchFolder folder("qm-bench-ui-stall");
    return folder;
}

void makeApplication() {
    if (QApplication::instance()) return;
    ::setenv("HOME", home().path().c_str(), 1);
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) ::unsetenv(name);
    qputenv("QT_QPA_PLATFORM", "xcb");
    static int argc = 1;
    static char name[] = "bench_ui_stall";
    static char* argv[] = {name, nullptr};
    LaunchSwitches::setProcessArguments({name});
    auto* app = new QApplication(argc, argv);
    applyDarkStyle(*app);
}

void runUntil(const std::function<bool()>& done, int seconds) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < seconds * 1000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
}

// Hears a widget's first paint.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(std::function<void()> painted) : painted_(std::move(painted)) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && painted_) std::exchange(painted_, nullptr)();
        return false;
    }

private:
    std::function<void()> painted_;
};

void EditorPlaysWhileAnAlertOpens(benchmark::State& state) {
    makeApplication();
    const auto package = home().path() / "Sample Project.qmproj";
    if (!std::filesystem::exists(package)) DemoProjectFactory::create(package, DemoProjectOptions{});
    LaunchSwitches switches({"quillmere"});
    ProjectOpener opener(
        [&switches](const std::filesystem::path& p, ProjectOpener& o) -> std::unique_ptr<OpenEditor> {
            return std::make_unique<EditorWindow>(p, o, startViewOf(switches), nullptr, programEditorHooks());
        },
        [](const std::string&, const std::string&) {});
    auto* window = dynamic_cast<EditorWindow*>(opener.openProject(package));
    if (!window) {
        state.SkipWithError("the sample project did not open");
        return;
    }
    window->resize(1440, 860);
    PreviewEngine& preview = window->preview();
    runUntil([&] { return preview.isReady() && preview.scene() != nullptr; }, 120);
    double longest = 0, paint = 0, fps = 0;
    for (auto _ : state) {
        preview.seek(0);
        preview.play();
        QElapsedTimer clock;
        clock.start();
        qint64 last = clock.nsecsElapsed(), worst = 0;
        QTimer beat;
        beat.setTimerType(Qt::PreciseTimer);
        beat.setInterval(1);
        QObject::connect(&beat, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            worst = std::max(worst, now - last);
            last = now;
        });
        beat.start();
        const int drawnBefore = preview.framesDrawn();
        runUntil([&] { return clock.elapsed() >= 1000; }, 10);
        QMessageBox alert(QMessageBox::Information, "Quillmere", "That take was too short to keep.", QMessageBox::Ok, window);
        qint64 shownAt = 0, paintedAt = -1;
        FirstPaint watch([&] { paintedAt = clock.nsecsElapsed(); });
        alert.installEventFilter(&watch);
        shownAt = clock.nsecsElapsed();
        alert.show();
        runUntil([&] { return paintedAt >= 0 && clock.elapsed() >= 2000; }, 60);
        alert.hide();
        const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        preview.pause();
        longest = std::max(longest, static_cast<double>(worst) / 1e6);
        paint = std::max(paint, paintedAt < 0 ? 60000.0 : static_cast<double>(paintedAt - shownAt) / 1e6);
        const double thisFps = (preview.framesDrawn() - drawnBefore) / seconds;
        fps = fps == 0 ? thisFps : std::min(fps, thisFps);
    }
    state.counters["stall_ms"] = longest;
    state.counters["alert_paint_ms"] = paint;
    state.counters["preview_fps"] = fps;
    window->closeQuietly();
}

BENCHMARK(EditorPlaysWhileAnAlertOpens)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace qm
