// How well the speech recogniser hears a fixed set of narration sentences, spoken by two
// speech synthesisers (espeak-ng's formant voices, and flite's voices made from recorded
// speech, which are nearer a person) in several voices and at two speeds: the word error
// rate without hints
// and with the names and terms of the sentences given as hints (as a user types them into
// the caption hints field), per voice and speed and over everything, how many of the
// hinted words were heard, and how long recognition took per second of speech.
// A plain measuring program: `bench_speech_accuracy [--quick]` (--quick: one voice of each
// synthesiser, one speed). Needs the speech model; a synthesiser that is not installed is
// left out with a note.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/word_error_rate.hpp"
#include "bench_folder.hpp"
#include "platform/media/audio_samples.hpp"
#include "platform/speech/speech_recognizer.hpp"
#include "platform/speech/voiced_regions.hpp"

namespace {

const std::vector<std::string> sentences{
    "Welcome to this short tour of Quillmere.",
    "First we open the settings window and choose a microphone.",
    "Click the record button to start a new take.",
    "Now I will deploy the service to Kubernetes.",
    "The build runs on GitHub every night.",
    "Let me show you how the timeline works.",
    "We can trim the silence and add captions.",
    "Our data lives in a Postgres database.",
    "Zoom in on the cursor to make the text easier to read.",
    "Please save the project before you close the window.",
};
const std::vector<std::string> hints{"Quillmere", "Kubernetes", "GitHub", "Postgres", "timeline", "captions"};

// One way of speaking the sentences: a synthesiser, its voice and a speed.
struct Speaker {
    std::string synthesiser;  // "espeak-ng" or "flite"
    std::string voice;
    double speed;  // espeak-ng: words a minute; flite: duration stretch (below 1 is faster)

    std::string label() const { return synthesiser + " " + voice; }
    // Fixed arguments only: the sentences and voices of this file.
    std::string command(const std::string& sentence, const std::string& file) const {
        if (synthesiser == "flite")
            return "flite -voice '" + voice + "' --setf duration_stretch=" + std::to_string(speed) + " -t '" + sentence +
                   "' -o '" + file + "' 2>/dev/null";
        return "espeak-ng -v '" + voice + "' -s " + std::to_string(static_cast<int>(speed)) + " -w '" + file + "' '" + sentence + "'";
    }
};

bool installed(const std::string& program) { return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0; }

struct Tally {
    std::size_t edits = 0, words = 0, hintsSaid = 0, hintsHeard = 0;
    double rate() const { return words ? static_cast<double>(edits) / static_cast<double>(words) : 0.0; }
    void add(const Tally& other) {
        edits += other.edits;
        words += other.words;
        hintsSaid += other.hintsSaid;
        hintsHeard += other.hintsHeard;
    }
};

std::string joined(const std::vector<qm::RecognizedSegment>& words) {
    std::string text;
    for (const auto& word : words) text += word.text + " ";
    return text;
}

Tally score(const std::string& said, const std::string& heard) {
    Tally tally;
    const auto reference = qm::WordErrorRate::words(said), hypothesis = qm::WordErrorRate::words(heard);
    tally.edits = qm::WordErrorRate::edits(reference, hypothesis);
    tally.words = reference.size();
    for (const auto& hint : qm::SpeechRecognizer::hintWords(hints)) {
        const auto count = [&](const std::vector<std::string>& list) {
            return static_cast<std::size_t>(std::count(list.begin(), list.end(), hint));
        };
        tally.hintsSaid += count(reference);
        tally.hintsHeard += std::min(count(reference), count(hypothesis));
    }
    return tally;
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    auto plain = qm::SpeechRecognizer::make("en-US");
    auto hinted = qm::SpeechRecognizer::make("en-US", hints);
    if (!plain || !hinted) {
        std::puts("No speech model is installed: nothing measured.");
        return 0;
    }
    struct Synthesiser {
        const char* program;
        std::vector<const char*> voices;
        std::vector<double> speeds;  // the first is the one --quick keeps
    };
    const std::vector<Synthesiser> synthesisers{{"espeak-ng", {"en-us", "en-gb", "en-us+f3", "en-gb-x-rp+m3"}, {175.0, 140.0}},
                                                {"flite", {"slt", "kal16", "awb", "rms"}, {1.0, 0.85}}};
    std::vector<Speaker> speakers;
    for (const auto& synthesiser : synthesisers) {
        if (!installed(synthesiser.program)) {
            std::printf("%s is not installed: its voices are left out.\n", synthesiser.program);
            continue;
        }
        for (std::size_t v = 0; v < (quick ? 1 : synthesiser.voices.size()); ++v)
            for (std::size_t k = 0; k < (quick ? 1 : synthesiser.speeds.size()); ++k)
                speakers.push_back({synthesiser.program, synthesiser.voices[v], synthesiser.speeds[k]});
    }
    qm::BenchFolder folder("quillmere-speech-accuracy");

    std::printf("%-24s %6s  %9s  %9s  %s\n", "voice", "speed", "WER plain", "WER hints", "hint words heard (plain / hints)");
    Tally allPlain, allHinted;
    double audioSeconds = 0, regionSeconds = 0, plainSeconds = 0, hintedSeconds = 0;
    auto timed = [](double& total, auto&& work) {
        const auto start = std::chrono::steady_clock::now();
        auto result = work();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return result;
    };
    std::string synthesiser;
    Tally synthPlain, synthHinted;
    auto total = [&](const std::string& label, const Tally& p, const Tally& h) {
        std::printf("%-24s %6s  %9.3f  %9.3f  %zu / %zu of %zu   (%zu words)\n", label.c_str(), "", p.rate(), h.rate(), p.hintsHeard,
                    h.hintsHeard, p.hintsSaid, p.words);
    };
    for (const auto& speaker : speakers) {
        if (speaker.synthesiser != synthesiser) {
            if (!synthesiser.empty()) total("all " + synthesiser, synthPlain, synthHinted);
            synthesiser = speaker.synthesiser;
            synthPlain = synthHinted = Tally{};
        }
        Tally rowPlain, rowHinted;
        for (std::size_t i = 0; i < sentences.size(); ++i) {
            const auto file = folder / (std::to_string(i) + ".wav");
            if (std::system(speaker.command(sentences[i], file.string()).c_str()) != 0) {
                std::printf("%s could not speak with voice %s\n", speaker.synthesiser.c_str(), speaker.voice.c_str());
                return 1;
            }
            const auto samples = qm::loadMonoSamplesUninterrupted(file, qm::SpeechRecognizer::sampleRate);
            audioSeconds += static_cast<double>(samples.size()) / qm::SpeechRecognizer::sampleRate;
            timed(regionSeconds, [&] { return qm::VoicedRegions::find(samples, qm::SpeechRecognizer::sampleRate); });
            const std::string heardPlain = joined(timed(plainSeconds, [&] { return plain->recognize(samples); }));
            const std::string heardHinted = joined(timed(hintedSeconds, [&] { return hinted->recognize(samples); }));
            rowPlain.add(score(sentences[i], heardPlain));
            rowHinted.add(score(sentences[i], heardHinted));
            if (std::getenv("QM_BENCH_VERBOSE"))
                std::printf("  %s\n    plain: %s\n    hints: %s\n", sentences[i].c_str(), heardPlain.c_str(), heardHinted.c_str());
        }
        std::printf("%-24s %6g  %9.3f  %9.3f  %zu / %zu of %zu\n", speaker.label().c_str(), speaker.speed, rowPlain.rate(),
                    rowHinted.rate(), rowPlain.hintsHeard, rowHinted.hintsHeard, rowPlain.hintsSaid);
        synthPlain.add(rowPlain);
        synthHinted.add(rowHinted);
        allPlain.add(rowPlain);
        allHinted.add(rowHinted);
    }
    if (!synthesiser.empty()) total("all " + synthesiser, synthPlain, synthHinted);
    total("all", allPlain, allHinted);
    if (audioSeconds > 0)
        std::printf("\nseconds of work per second of speech: %.3f plain, %.3f with hints (of which %.4f finding the voiced "
                    "stretches), over %.0f s\n",
                    plainSeconds / audioSeconds, hintedSeconds / audioSeconds, regionSeconds / audioSeconds, audioSeconds);
    return 0;
}
