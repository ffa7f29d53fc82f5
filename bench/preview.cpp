// The preview's frame loop at 1280 × 720 during playback of the sample project, next to the
// compositor alone drawing the same frames from frames decoded beforehand. The loop's
// figure includes reading the recordings forward; the ratio says what the loop costs on top
// of drawing. Offscreen (EGL), so it runs without a display.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "editor/preview_engine.hpp"
#include "editor/qt_editor_services.hpp"
#include "generated/sample_project.hpp"
#include "render/compositor.hpp"
#include "render/gpu_context.hpp"
#include "render/sequential_frame_reader.hpp"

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
    std::filesystem::path folder;
    ProjectPackage package;
    Sample()
        : folder(made(std::filesystem::temp_directory_path() / ("qm-bench-preview-" + std::to_string(::getpid())))),
          package(DemoProjectFactory::create(folder / "Sample Project.qmproj")) {}
    static std::filesystem::path made(const std::filesystem::path& path) {
        std::filesystem::create_directories(path);
        return path;
    }
    ~Sample() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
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
    for (auto _ : state) {
        rig.scheduler->step(frameStep);
        if (!rig.engine->isPlaying()) {
            rig.engine->seek(0);
            rig.engine->play();
        }
        benchmark::DoNotOptimize(rig.engine->renderFrame());
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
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
