// Sound analysis speed on a long microphone track: seconds of audio processed per second of
// wall time for the waveform with its speech ranges and silences, for voice enhancement
// (noise reduction and podcast) and for speech recognition.
// A plain timing program: `bench_analysis [MINUTES]` (10 by default). The track is spoken
// sentences from espeak-ng with pauses, repeated to length; without espeak-ng and sox it is
// a synthetic voice (tones with pauses) over steady noise.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <random>
#include <string>

#include "analysis/silence_detector.hpp"
#include "analysis/transcription_engine.hpp"
#include "analysis/voice_enhancer.hpp"
#include "analysis/waveform_builder.hpp"
#include "core/model/uuid.hpp"
#include "platform/media/audio_samples.hpp"

namespace {

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool makeSpokenTrack(const std::filesystem::path& folder, double minutes, const std::filesystem::path& out) {
    const auto once = folder / "once.wav";
    const std::string ssml =
        "<speak>The quick brown fox jumps over the lazy dog.<break time=\"1500ms\"/>Please open the settings window "
        "now.<break time=\"1500ms\"/>We will record a short video today.<break time=\"1500ms\"/></speak>";
    if (std::system(("espeak-ng -m -s 150 -w '" + once.string() + "' '" + ssml + "' 2>/dev/null").c_str()) != 0) return false;
    const auto onceSeconds = qm::loadMonoSamplesUninterrupted(once, 16000).size() / 16000.0;
    if (onceSeconds <= 0) return false;
    const int repeats = static_cast<int>(std::ceil(minutes * 60 / onceSeconds));
    const std::string command = "sox '" + once.string() + "' -r 48000 '" + out.string() + "' repeat " +
                                std::to_string(repeats - 1) + " trim 0 " + std::to_string(minutes * 60) + " 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

void makeSyntheticTrack(double minutes, const std::filesystem::path& out) {
    const auto n = static_cast<std::size_t>(minutes * 60 * 48000);
    std::vector<float> samples(n);
    std::mt19937 random(1);
    std::normal_distribution<float> noise(0.0f, 0.01f);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / 48000;
        const bool speaking = std::fmod(t, 4.0) < 2.5;
        samples[i] = noise(random) +
                     (speaking ? 0.3f * static_cast<float>(std::sin(2 * std::numbers::pi * 180 * t) * (0.6 + 0.4 * std::sin(2 * std::numbers::pi * 3 * t))) : 0.0f);
    }
    qm::writeMonoCAF(samples, out, 48000);
}

void report(const char* what, double audioSeconds, double wall) {
    std::printf("%-34s %8.1f s of audio in %7.2f s: %7.1f s of audio per second\n", what, audioSeconds, wall, audioSeconds / wall);
}

}  // namespace

int main(int argc, char** argv) {
    const double minutes = argc > 1 ? std::atof(argv[1]) : 10.0;
    if (!(minutes > 0)) {
        std::fprintf(stderr, "usage: bench_analysis [MINUTES]\n");
        return 2;
    }
    const auto folder = std::filesystem::temp_directory_path() / ("qm-bench-analysis-" + qm::Uuid::random().toString());
    std::filesystem::create_directories(folder);
    const auto track = folder / "mic.wav";
    const bool spoken = makeSpokenTrack(folder, minutes, track);
    const auto input = spoken ? track : folder / "mic.caf";
    if (!spoken) makeSyntheticTrack(minutes, input);
    const double seconds = minutes * 60;
    std::printf("track: %.1f minutes of %s\n", minutes, spoken ? "spoken sentences (espeak-ng)" : "synthetic voice over noise");

    auto start = std::chrono::steady_clock::now();
    const auto peaks = qm::WaveformBuilder::build(input, std::nullopt);
    const auto speech = qm::SilenceDetector::speechRanges(peaks, qm::WaveformBuilder::binsPerSecond);
    const auto silences = qm::SilenceDetector::silences(speech, seconds, 1.5);
    report("waveform + speech ranges + silences", seconds, secondsSince(start));
    std::printf("  %zu bins, %zu speech ranges, %zu silences\n", peaks.size(), speech.size(), silences.size());

    for (const auto mode : {qm::VoiceMode::noiseReduction, qm::VoiceMode::podcast}) {
        start = std::chrono::steady_clock::now();
        qm::VoiceEnhancer::process(input, mode, folder);
        report(mode == qm::VoiceMode::podcast ? "voice enhancement (podcast)" : "voice enhancement (noise reduction)", seconds,
               secondsSince(start));
    }

    if (qm::SpeechRecognizer::hasModel("")) {
        qm::PocketSphinxEngine engine;
        start = std::chrono::steady_clock::now();
        const auto words = engine.transcribe(input, std::nullopt, {}, {}, {});
        report("speech recognition", seconds, secondsSince(start));
        std::printf("  %zu words\n", words.size());
    } else {
        std::printf("speech recognition: no model installed\n");
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
