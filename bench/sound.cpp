// The export's sound for the sample's 14 s: the mix alone (reading and decoding both tracks,
// converting them to 48 kHz stereo, mixing, limiting) and the same mix through the movie
// writer's AAC encoder, as the export's sound thread does it, on one thread. The difference
// is what the encoder costs; `bench_export` shows the whole thread beside the other stages.
// The argument is the clip's speed in percent: at any other speed than 100 both tracks are
// stretched with their pitch kept.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <cmath>
#include <memory>
#include <numbers>
#include <optional>
#include <random>
#include <span>
#include <vector>

#include "editor/audio_derivation.hpp"
#include "bench/bench_folder.hpp"
#include "core/package/project_package.hpp"
#include "export/audio_file_source.hpp"
#include "export/audio_mixer.hpp"
#include "export/audio_time_stretch.hpp"
#include "export/composition_builder.hpp"
#include "generated/sample_project.hpp"
#include "platform/media/movie_writer.hpp"
#include "core/package/recording_assets.hpp"

namespace {

// The sample, made once for every benchmark of the run.
struct Sample {
    qm::BenchFolder folder{"qm-bench-sound"};
    std::optional<qm::ProjectPackage> package;
    std::shared_ptr<const qm::RecordingAssets> assets;
    qm::Project project;
    qm::AudioDerivatives derivatives;

    Sample() {
        package.emplace(qm::DemoProjectFactory::create(folder / "sample.qmproj", qm::DemoProjectOptions{}));
        assets = std::make_shared<const qm::RecordingAssets>(*package);
        project = package->loadProject();
        derivatives = qm::deriveAudio(*assets, project, folder / "music");
    }

    // The sound of the sample with its clip played at `percent` of its speed.
    qm::BuiltComposition sound(std::int64_t percent) const {
        qm::Project p = project;
        for (auto& clip : p.clips) clip.speed = static_cast<double>(percent) / 100.0;
        return qm::CompositionBuilder::buildMain(p, *package, assets->manifest(), derivatives, false);
    }
};

Sample& sample() {
    static Sample s;
    return s;
}

// The export's own block size.
constexpr std::size_t kBlock = 4800;

void BM_MixOnly(benchmark::State& state) {
    std::vector<float> block(kBlock * qm::AudioMixer::channels);
    const qm::BuiltComposition sound = sample().sound(state.range(0));
    for (auto _ : state) {
        qm::AudioMixer mixer(sound, qm::audioFileSourceOpener());
        while (mixer.read(block.data(), kBlock) > 0) benchmark::DoNotOptimize(block.data());
    }
}

void BM_MixAndEncode(benchmark::State& state) {
    std::vector<float> block(kBlock * qm::AudioMixer::channels);
    qm::MovieWriterSettings settings;
    settings.container = qm::MovieContainer::mpeg4;
    settings.audio = qm::AudioEncoding{qm::AudioMixer::sampleRate, qm::AudioMixer::channels, 192000};
    const qm::BuiltComposition sound = sample().sound(state.range(0));
    for (auto _ : state) {
        qm::AudioMixer mixer(sound, qm::audioFileSourceOpener());
        qm::MovieWriter writer(sample().folder / "sound.mp4", settings);
        while (const std::size_t n = mixer.read(block.data(), kBlock))
            writer.appendAudio(std::span<const float>(block.data(), n * qm::AudioMixer::channels));
        writer.finish();
    }
}

// The speed change alone: 14 s of stereo (a chord with a little noise) at `percent` of its speed.
void BM_Stretch(benchmark::State& state) {
    const std::size_t frames = 14 * qm::AudioMixer::sampleRate;
    std::vector<float> in(frames * 2);
    std::mt19937 random(1);
    std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / qm::AudioMixer::sampleRate;
        const auto v = static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * 220 * t) + 0.2 * std::sin(2 * std::numbers::pi * 331 * t));
        in[2 * i] = v + noise(random);
        in[2 * i + 1] = v + noise(random);
    }
    std::vector<float> out(kBlock * 2);
    for (auto _ : state) {
        qm::AudioTimeStretch stretch(2, static_cast<double>(state.range(0)) / 100.0);
        for (std::size_t at = 0; at < frames; at += kBlock) {
            stretch.push(in.data() + at * 2, std::min(kBlock, frames - at));
            while (stretch.pull(out.data(), kBlock) > 0) benchmark::DoNotOptimize(out.data());
        }
        stretch.finish();
        while (stretch.pull(out.data(), kBlock) > 0) benchmark::DoNotOptimize(out.data());
    }
}

}  // namespace

BENCHMARK(BM_Stretch)->Arg(150)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixOnly)->Arg(100)->Arg(150)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixAndEncode)->Arg(100)->Arg(150)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    sample();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
