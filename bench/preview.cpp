// The preview's frame loop at 1280 × 720 during playback of the sample project, next to the
// compositor alone drawing the same frames from frames decoded beforehand. The loop's
// figure includes reading the recordings forward; the ratio says what the loop costs on top
// of drawing. Offscreen (EGL), so it runs without a display.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "bench/bench_folder.hpp"
#include "editor/preview_engine.hpp"
#include "editor/qt_editor_services.hpp"
#include "generated/sample_project.hpp"
#include "render/compositor.hpp"
#include "render/gpu_context.hpp"
#include "platform/media/sequential_frame_reader.hpp"

namespace {

using namespace qm;

constexpr int width = 1280, height = 720;
constexpr double frameStep = 1.0 / 30;

// A clock the benchmark moves by hand; posted work runs at once, or, for work that other
// threads post, at the next step.
class SteppedScheduler : public EditorScheduler {
public:
    bool deferPosts = false;
    double now() const override { return now_; }
    TimerId after(double seconds, std::function<void()> fn) override {
        timers_[++next_] = {now_ + seconds, std::move(fn)};
        return next_;
    }
    void cancel(TimerId id) override { timers_.erase(id); }
    void post(std::function<void()> fn) override {
        if (!deferPosts) return fn();
        std::lock_guard lock(mutex_);
        posted_.push_back(std::move(fn));
    }
    void step(double seconds) {
        std::vector<std::function<void()>> posted;
        {
            std::lock_guard lock(mutex_);
            posted.swap(posted_);
        }
        for (auto& fn : posted) fn();
        now_ += seconds;
        for (auto it = timers_.begin(); it != timers_.end();) {
            if (it->second.first <= now_) {
                auto fn = std::move(it->second.second);
                it = timers_.erase(it);
                fn();
            } else {
                ++it;
            }
        }
    }

private:
    double now_ = 0;
    TimerId next_ = 0;
    std::mutex mutex_;
    std::vector<std::function<void()>> posted_;
    std::map<TimerId, std::pair<double, std::function<void()>>> timers_;
};

struct Sample {
    BenchFolder folder{"qm-bench-preview"};
    ProjectPackage package{DemoProjectFactory::create(folder / "Sample Project.qmproj")};
};

Sample& sample() {
    static Sample s;
    return s;
}

struct EngineRig {
    std::shared_ptr<SteppedScheduler> scheduler = std::make_shared<SteppedScheduler>();
    std::unique_ptr<PreviewEngine> engine;
    // `cutout`: the camera bubble cuts the person out, its masks made on a worker thread.
    explicit EngineRig(bool cutout = false) {
        auto assets = std::make_shared<const RecordingAssets>(sample().package);
        PreviewEngineServices services;
        services.scheduler = scheduler;
        if (cutout) services.maskQueue = std::make_shared<ThreadSerialQueue>();
        engine = std::make_unique<PreviewEngine>(assets, services);
        Project project = sample().package.loadProject();
        project.look.camera.cutout = cutout;
        engine->setProject(project, {}, {}, {}, false);
        engine->setDrawableSize(width, height);
        scheduler->deferPosts = cutout;
    }
};

void BM_PreviewLoopPlaying(benchmark::State& state) {
    EngineRig rig(state.range(0) != 0);
    rig.engine->play();
    std::vector<double> frameTimes;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        rig.scheduler->step(frameStep);
        if (!rig.engine->isPlaying()) {
            rig.engine->seek(0);
            rig.engine->play();
        }
        benchmark::DoNotOptimize(rig.engine->renderFrame());
        frameTimes.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // The slowest frames: what a viewer sees as a stutter.
    if (!frameTimes.empty()) {
        std::sort(frameTimes.begin(), frameTimes.end());
        auto at = [&](double share) { return frameTimes[std::min(frameTimes.size() - 1, std::size_t(share * double(frameTimes.size())))]; };
        state.counters["p99_ms"] = at(0.99);
        state.counters["slowest_ms"] = frameTimes.back();
    }
}
// Argument 1: with the camera cut-out on (its masks made on a worker, as in the editor).
BENCHMARK(BM_PreviewLoopPlaying)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5);

void BM_CompositorAloneSameFrames(benchmark::State& state) {
    EngineRig rig;
    const RenderScene& scene = *rig.engine->scene();
    const RecordingAssets& assets = *rig.engine->assets();
    // The frames of the first 4 s, decoded beforehand.
    std::vector<std::pair<double, std::pair<PixelBufferRef, PixelBufferRef>>> frames;
    SequentialFrameReader screen(*assets.urlForVideo(assets.manifest().tracks.screen));
    SequentialFrameReader camera(*assets.urlForVideo(assets.manifest().tracks.camera));
    for (double t = 0; t < 4; t += frameStep) {
        const double source = scene.mapper.sourceAtOutput(t).time;
        auto s = screen.frameAtOrBefore(source);
        auto c = camera.frameAtOrBefore(source);
        frames.push_back({t, {s ? s->pixels : nullptr, c ? c->pixels : nullptr}});
    }
    Compositor compositor(*GpuContext::shared(), RenderQuality::quality, assets.package().url);
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& [t, pair] = frames[i++ % frames.size()];
        benchmark::DoNotOptimize(compositor.renderImage(scene, t, width, height, pair.first, pair.second));
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CompositorAloneSameFrames)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
