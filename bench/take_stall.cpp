// How long the UI thread stands still while a take is set up and finished: a 1 ms heartbeat
// timer runs on the UI thread, and the longest gap between its beats while the step runs is
// the stall. "async": the program's own take (its slow steps on the take's worker thread);
// "on the UI thread": the same controller called directly, as the program did before. A
// display take of 2 s at 60 pictures a second; also the step's whole time until its answer.
// Each figure is the worst of three takes.
//
//   scripts/with-services.sh --x11 --pulse -- build/bin/bench_take_stall
//
// Runs with a private HOME (the bench's own folder), so no setting or take of the user is read
// or written.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

#include "app/shell/app_services.hpp"
#include "app/shell/controller_take.hpp"
#include "bench/bench_folder.hpp"
#include "capture/capture_controller.hpp"

namespace qm {
namespace {

BenchFolder& home() {
    static BenchFolder folder("qm-bench-take-stall");
    return folder;
}

void makeApplication() {
    if (QApplication::instance()) return;
    ::setenv("HOME", home().path().c_str(), 1);
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) ::unsetenv(name);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "bench_take_stall";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

// The longest gap between the UI thread's heartbeats while it waits for `ended`, and how long
// that took; the step is begun by `begin` from inside the running loop.
struct Stall {
    double longest = 0;  // seconds
    double total = 0;

    // The worse of two runs, step by step.
    Stall worse(const Stall& other) const { return {std::max(longest, other.longest), std::max(total, other.total)}; }
};

Stall measure(const std::function<void(std::function<void()> ended)>& begin) {
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    qint64 longest = 0;
    bool done = false;
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    beat.setInterval(1);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    beat.start();
    const qint64 began = clock.nsecsElapsed();
    QTimer::singleShot(0, [&] {
        last = clock.nsecsElapsed();
        begin([&] { done = true; });
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // The beat after the step shows a stall that ended with it.
    QCoreApplication::processEvents();
    longest = std::max(longest, clock.nsecsElapsed() - last);
    return {static_cast<double>(longest) / 1e9, static_cast<double>(clock.nsecsElapsed() - began) / 1e9};
}

void runFor(double seconds) {
    bool done = false;
    QTimer::singleShot(static_cast<int>(seconds * 1000), [&] { done = true; });
    while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void report(benchmark::State& state, const Stall& start, const Stall& stop) {
    state.counters["start_stall_ms"] = start.longest * 1000;
    state.counters["start_ms"] = start.total * 1000;
    state.counters["stop_stall_ms"] = stop.longest * 1000;
    state.counters["stop_ms"] = stop.total * 1000;
}

void TakeStepsOffTheUIThread(benchmark::State& state) {
    makeApplication();
    const CaptureTakeFactory factory = controllerTakeFactory();
    Stall start, stop;
    for (auto _ : state) {
        std::shared_ptr<CaptureTake> take;
        const Stall thisStart = measure([&](std::function<void()> ended) {
            take = factory(CaptureRequest{});
            take->start([ended](std::exception_ptr error) {
                if (error) std::rethrow_exception(error);
                ended();
            });
        });
        take->begin();
        runFor(2.0);
        const Stall thisStop = measure([&](std::function<void()> ended) {
            take->stop([ended](const std::optional<ProjectPackage>&) { ended(); });
        });
        take.reset();
        start = start.worse(thisStart);
        stop = stop.worse(thisStop);
    }
    report(state, start, stop);
}

void TakeStepsOnTheUIThread(benchmark::State& state) {
    makeApplication();
    // Made by the program's factory once, so that the run's devices are connected as above.
    controllerTakeFactory();
    Stall start, stop;
    for (auto _ : state) {
        std::unique_ptr<CaptureController> controller;
        const Stall thisStart = measure([&](std::function<void()> ended) {
            controller = std::make_unique<CaptureController>(CaptureRequest{}, nullptr, nullptr,
                                                             AppServices::run().captureEnvironment());
            controller->start();
            ended();
        });
        controller->begin();
        runFor(2.0);
        const Stall thisStop = measure([&](std::function<void()> ended) {
            controller->stop();
            ended();
        });
        controller.reset();
        start = start.worse(thisStart);
        stop = stop.worse(thisStop);
    }
    report(state, start, stop);
}

BENCHMARK(TakeStepsOffTheUIThread)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(TakeStepsOnTheUIThread)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace qm
