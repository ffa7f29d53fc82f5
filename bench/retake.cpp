// The screen track of a retake joined into the sample recording (1600 × 1000, 30 pictures a
// second, 14 s; output 5–8 s replaced by a 4 s take): copying whole groups of pictures and
// encoding only from the cut to the next key frame, against decoding and encoding it all.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <filesystem>

#include "bench/bench_folder.hpp"
#include "export/track_join.hpp"
#include "generated/sample_project.hpp"

namespace {

struct Fixture {
    qm::BenchFolder folder{"qm-bench-retake"};
    std::filesystem::path old, take;
    Fixture() {
        qm::DemoProjectOptions options;
        options.includeCamera = false;
        options.includeMic = false;
        options.includeSystemAudio = false;
        const auto sample = qm::DemoProjectFactory::create(folder / "sample.qmproj", options);
        options.duration = 4;
        const auto takePackage = qm::DemoProjectFactory::create(folder / "take.qmproj", options);
        old = sample.recordingURL() / sample.loadManifest().tracks.screen->file;
        take = takePackage.recordingURL() / takePackage.loadManifest().tracks.screen->file;
    }
};

Fixture& fixture() {
    // The sample's pictures are drawn with Qt's fonts.
    if (!QGuiApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "bench_retake";
        static char* argv[] = {name, nullptr};
        new QGuiApplication(argc, argv);
    }
    static Fixture shared;
    return shared;
}

void joinScreen(benchmark::State& state, bool copy) {
    Fixture& f = fixture();
    // 5.5 s: a cut between key frames, so the copy has a stretch to encode as well.
    const std::vector<qm::JoinPiece> pieces{{f.old, 0, 5, 5}, {f.take, 0, 4, 4}, {f.old, 8.5, 14, 5.5}};
    qm::TrackJoinCounts counts;
    for (auto _ : state) counts = qm::joinTrack(pieces, true, f.folder / "joined.mov", copy);
    state.counters["copied"] = static_cast<double>(counts.copiedPictures);
    state.counters["encoded"] = static_cast<double>(counts.encodedPictures);
}

void BM_JoinScreenByCopying(benchmark::State& state) { joinScreen(state, true); }
void BM_JoinScreenByEncodingAgain(benchmark::State& state) { joinScreen(state, false); }

BENCHMARK(BM_JoinScreenByCopying)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_JoinScreenByEncodingAgain)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
