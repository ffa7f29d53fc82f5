// Speed of the AI requests' local work: making the stills, fitting them into the upload
// budget, and writing the zoom prompt of a long recording.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>

#include <filesystem>
#include <random>

#include "ai/frame_images.hpp"
#include "bench/bench_folder.hpp"
#include "core/ai/ai_prompts.hpp"
#include "core/ai/ai_request.hpp"
#include "generated/sample_project.hpp"
#include "core/package/recording_assets.hpp"
#include "core/package/key_log.hpp"

namespace {

using namespace qm;

const std::filesystem::path& sampleScreenVideo() {
    static const std::filesystem::path video = [] {
        static const BenchFolder folder("qm-bench-ai");
        DemoProjectOptions options;
        options.includeCamera = options.includeMic = options.includeSystemAudio = false;
        const RecordingAssets assets(DemoProjectFactory::create(folder / "sample.qmproj", options));
        return *assets.urlForVideo(assets.manifest().tracks.screen);
    }();
    return video;
}

// 14 stills of the 1600 × 1000 sample, at most 1024 on a side, JPEG 0.6.
void BM_GrabFrames(benchmark::State& state) {
    std::vector<double> times;
    for (int i = 0; i < 14; ++i) times.push_back(0.5 + i);
    const auto& video = sampleScreenVideo();  // made once, before timing
    for (auto _ : state) benchmark::DoNotOptimize(grabFrames(video, times, 1024, 0.6));
}
BENCHMARK(BM_GrabFrames)->Unit(benchmark::kMillisecond);

// 14 stills of noise, about 9 million Base64 characters: three passes, then thinning.
void BM_FitNoisyFrames(benchmark::State& state) {
    std::mt19937 random(7);
    std::vector<AIFrame> frames;
    for (int i = 0; i < 14; ++i) {
        QImage noise(1024, 1024, QImage::Format_RGB32);
        for (int y = 0; y < noise.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(noise.scanLine(y));
            for (int x = 0; x < noise.width(); ++x) line[x] = 0xff000000u | (random() & 0xffffffu);
        }
        frames.push_back({i * 0.5, *encodeJpeg(noise, 0.6)});
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(AIRequest::fitFramesToBudget(frames, AIRequest::uploadBudget, reencodeJpeg));
}
BENCHMARK(BM_FitNoisyFrames)->Unit(benchmark::kMillisecond);

// A 30-minute recording with pointer moves at 60 a second and a click every 5 s.
void BM_ZoomPrompt(benchmark::State& state) {
    Project project("Long", 1800);
    project.clips = {Clip{.sourceStart = 0, .sourceEnd = 1800}};
    std::vector<CursorEvent> events;
    for (int i = 0; i < 1800 * 60; ++i) {
        const double t = i / 60.0;
        events.push_back({.t = t, .x = 0.5f, .y = 0.5f, .kind = CursorEvent::Kind::move});
        if (i % 300 == 0) events.push_back({.t = t, .x = 0.5f, .y = 0.5f, .kind = CursorEvent::Kind::down});
    }
    const CursorLog log(std::move(events));
    RecordingManifest manifest;
    manifest.duration = 1800;
    const std::vector<KeyEvent> keys;
    for (auto _ : state) benchmark::DoNotOptimize(AIZoomPrompt::prompt({project, manifest, log, keys}, 40));
}
BENCHMARK(BM_ZoomPrompt)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
