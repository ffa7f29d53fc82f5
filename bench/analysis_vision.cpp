// Frames per second of the vision analyses, on all cores and on two: text recognition of
// the sample's 1600 × 1000 screen, face detection and person masking of 640 × 480 camera
// frames. Each worker thread owns its recognizer, detector or segmenter, as the scanner's
// pool and the exports do; frames are painted beforehand and not measured.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "analysis/person_segmenter.hpp"
#include "generated/sample_screen_video.hpp"
#include "platform/vision/face_detector.hpp"
#include "platform/vision/text_recognizer.hpp"
#include "tests/support/vision_fixtures.hpp"

namespace qm {
namespace {

void ensureGui() {
    static int argc = 1;
    static char name[] = "bench_analysis_vision";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (QGuiApplication::instance() == nullptr) new QGuiApplication(argc, argv);
}

// Eight frames of the sample screen spread over its script (typing included).
const std::vector<std::shared_ptr<PixelBuffer>>& screenFrames() {
    static const auto frames = [] {
        ensureGui();
        std::vector<std::shared_ptr<PixelBuffer>> out;
        for (int i = 0; i < 8; ++i) {
            QImage image(1600, 1000, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::black);
            QPainter painter(&image);
            drawSampleWindow(painter, 1.0 + 1.6 * i, 1600, 1000);
            painter.end();
            out.push_back(testing::pixelBufferOf(image));
        }
        return out;
    }();
    return frames;
}

// Eight camera frames with the person at different places.
const std::vector<std::shared_ptr<PixelBuffer>>& cameraFrames() {
    static const auto frames = [] {
        ensureGui();
        std::vector<std::shared_ptr<PixelBuffer>> out;
        for (int i = 0; i < 8; ++i)
            out.push_back(testing::pixelBufferOf(testing::faceFrame(640, 480, 240 + 20 * i, 190, 70)));
        return out;
    }();
    return frames;
}

unsigned workersFor(const benchmark::State& state) {
    return state.range(0) == 0 ? std::max(1u, std::thread::hardware_concurrency())
                               : static_cast<unsigned>(state.range(0));
}

// Runs `use` over `total` frames on one thread per tool, each thread with its own tool.
template <class Tool, class Use>
void runFrames(std::vector<std::unique_ptr<Tool>>& tools, int total, Use use) {
    std::atomic<int> next{0};
    std::vector<std::thread> threads;
    for (auto& tool : tools) {
        threads.emplace_back([&] {
            for (int i = next++; i < total; i = next++) use(*tool, i);
        });
    }
    for (std::thread& t : threads) t.join();
}

// One tool per worker, made before timing starts (loading a model is not measured).
template <class Tool, class Make>
std::vector<std::unique_ptr<Tool>> toolsFor(unsigned workers, Make make) {
    std::vector<std::unique_ptr<Tool>> tools;
    for (unsigned w = 0; w < workers; ++w) tools.push_back(make());
    return tools;
}

void report(benchmark::State& state, std::int64_t frames, unsigned workers) {
    state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["workers"] = workers;
}

void BM_TextRecognition1600x1000(benchmark::State& state) {
    const auto& frames = screenFrames();
    const unsigned workers = workersFor(state);
    const int perRound = static_cast<int>(std::max<unsigned>(workers, 8));
    auto tools = toolsFor<TextRecognizer>(workers, [] { return std::make_unique<TextRecognizer>(); });
    std::int64_t done = 0;
    for (auto _ : state) {
        runFrames(tools, perRound, [&](TextRecognizer& r, int i) {
            benchmark::DoNotOptimize(r.recognize(*frames[i % frames.size()], 0.006));
        });
        done += perRound;
    }
    report(state, done, workers);
}

void BM_FaceDetection640x480(benchmark::State& state) {
    const auto& frames = cameraFrames();
    const unsigned workers = workersFor(state);
    const int perRound = static_cast<int>(8 * workers);
    auto tools = toolsFor<FaceDetector>(workers, [] { return std::make_unique<FaceDetector>(); });
    std::int64_t done = 0;
    for (auto _ : state) {
        runFrames(tools, perRound,
                  [&](FaceDetector& d, int i) { benchmark::DoNotOptimize(d.detect(*frames[i % frames.size()])); });
        done += perRound;
    }
    report(state, done, workers);
}

void personMasking(benchmark::State& state, bool accurate) {
    const auto& frames = cameraFrames();
    const unsigned workers = workersFor(state);
    const int perRound = static_cast<int>(8 * workers);
    auto tools = toolsFor<PersonSegmenter>(workers, [accurate] { return std::make_unique<PersonSegmenter>(accurate); });
    std::int64_t done = 0;
    for (auto _ : state) {
        runFrames(tools, perRound, [&](PersonSegmenter& s, int i) {
            benchmark::DoNotOptimize(s.maskForFrame(*frames[i % frames.size()]));
        });
        done += perRound;
    }
    report(state, done, workers);
}

void BM_PersonMaskAccurate640x480(benchmark::State& state) { personMasking(state, true); }
void BM_PersonMaskBalanced640x480(benchmark::State& state) { personMasking(state, false); }

// Argument: worker threads, 0 for one per core.
BENCHMARK(BM_TextRecognition1600x1000)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_FaceDetection640x480)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PersonMaskAccurate640x480)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PersonMaskBalanced640x480)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace qm
