// The motion of a one-hour recording: the cursor sampled at 120 Hz, a click every 5 s and
// the zooms planned from those clicks. Measures the whole motion build, and the per-frame
// work of the compositor (one motion sample and one layout) at 30 frames per second.
#include <benchmark/benchmark.h>

#include <bit>
#include <cmath>
#include <cstdio>

#include "core/editing/auto_zoom.hpp"
#include "core/motion/canvas.hpp"
#include "core/motion/layout.hpp"
#include "core/motion/motion_engine.hpp"
#include "core/model/project.hpp"

namespace qm {
namespace {

constexpr double hour = 3600;

CursorLog syntheticLog() {
    std::vector<CursorEvent> events;
    events.reserve(static_cast<std::size_t>(hour * 120 + 2 * hour / 5 + 1));
    for (int i = 0; i <= static_cast<int>(hour * 120); ++i) {
        const double t = i / 120.0;
        const auto x = static_cast<float>(0.5 + 0.35 * std::sin(t * 0.37) + 0.002 * std::sin(t * 41));
        const auto y = static_cast<float>(0.5 + 0.3 * std::cos(t * 0.23));
        const auto id = static_cast<std::uint16_t>((i / 900) % 4);
        events.push_back({t, x, y, id, CursorEvent::Kind::move, 0, 0, 0});
        if (i % 600 == 300) events.push_back({t, x, y, id, CursorEvent::Kind::down, 0, 0, 0});
        if (i % 600 == 310) events.push_back({t, x, y, id, CursorEvent::Kind::up, 0, 0, 0});
    }
    return CursorLog(std::move(events));
}

// A hash of the bits of every field of every sample: a change of any sample's value changes it.
// Printed as the run's label, to compare two builds of the engine.
std::uint64_t samplesHash(const MotionSamples& samples) {
    std::uint64_t h = 14695981039346656037ull;
    auto mix = [&h](std::uint32_t bits) {
        h = (h ^ bits) * 1099511628211ull;
        h ^= h >> 29;
    };
    for (const MotionSample s : samples) {
        for (const float v : {s.camScale, s.camX, s.camY, s.curX, s.curY, s.curAlpha, s.curRotation, s.curScale,
                              s.lensAmount, s.lensX, s.lensY, s.lensLevel, s.lensSize})
            mix(std::bit_cast<std::uint32_t>(v));
        mix(s.cursorID);
    }
    return h;
}

struct Recording {
    Project project{"Benchmark", hour};
    CursorLog log = syntheticLog();
    FrameFit fit;

    explicit Recording(bool everyOption) {
        project.zooms = AutoZoomEngine::generate(log.clicks, hour, {1440, 900});
        project.layouts = {LayoutSegment{Uuid::random(), 600, 900, CameraLayout::split, 0.4},
                           LayoutSegment{Uuid::random(), 1800, 1900, CameraLayout::fullscreen, 0.35}};
        if (everyOption) {
            project.look.cursor.removeShakes = true;
            project.look.cursor.rotateWhileMoving = true;
            project.look.cursor.hideWhenIdle = true;
            project.clips[0].directCursor = true;
        }
        project.normalize();
        fit = LayoutSolver::frameFit(project.look, 16.0 / 10.0);
    }
};

void buildHour(benchmark::State& state) {
    const Recording recording(state.range(0) != 0);
    const MotionInput input{recording.project, recording.log, recording.fit};
    std::size_t samples = 0;
    std::uint64_t hash = 0;
    for (auto _ : state) {
        const auto track = MotionEngine::build(input, [] { return false; });
        samples = track->samples().size();
        benchmark::DoNotOptimize(track);
        state.PauseTiming();
        const std::uint64_t h = samplesHash(track->samples());
        state.ResumeTiming();
        if (hash != 0 && h != hash) {
            state.SkipWithError("the samples differ from one build to the next");
            break;
        }
        hash = h;
    }
    char label[32];
    std::snprintf(label, sizeof label, "samples %016llx", static_cast<unsigned long long>(hash));
    state.SetLabel(label);
    state.counters["zooms"] = static_cast<double>(recording.project.zooms.size());
    state.counters["samples"] = static_cast<double>(samples);
}
BENCHMARK(buildHour)->Arg(0)->Arg(1)->ArgName("everyOption")->Unit(benchmark::kMillisecond)->UseRealTime();

// One output frame as the compositor does it: the motion sample at the frame's time, then
// the layout of the recording and the camera for it.
void sampleAndLayoutPerFrame(benchmark::State& state) {
    const Recording recording(false);
    const auto track = MotionEngine::build(MotionInput{recording.project, recording.log, recording.fit});
    LayoutInput input;
    input.canvas = CanvasSpec::sizeWithShortSide(recording.project.look.aspect, 16.0 / 10.0, 1080);
    input.look = recording.project.look;
    input.cropAspect = 16.0 / 10.0;
    input.hasCamera = true;
    input.cameraAspect = 16.0 / 9.0;
    input.timeline = LayoutTimeline(recording.project);
    const auto frames = static_cast<std::int64_t>(track->duration() * 30);
    std::int64_t frame = 0;
    for (auto _ : state) {
        const double t = static_cast<double>(frame) / 30;
        if (++frame == frames) frame = 0;
        const MotionSample s = track->sampleAt(t);
        input.time = t;
        input.camScale = s.camScale;
        input.camFocus = {s.camX, s.camY};
        benchmark::DoNotOptimize(LayoutSolver::solve(input));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(sampleAndLayoutPerFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qm
