#include "analysis/transcription_engine.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <random>
#include <sstream>

#include "analysis/silence_detector.hpp"
#include "analysis/waveform_builder.hpp"
#include "analysis/word_error_rate.hpp"
#include "analysis_test_support.hpp"
#include "platform/media/audio_samples.hpp"
#include "support/export_test_support.hpp"

namespace qm {
namespace {

using testing::TempFolder;
constexpr int rate = 16000;

std::vector<float> loud(double seconds) {
    std::vector<float> v(static_cast<std::size_t>(seconds * rate));
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = (i % 2) ? 0.5f : -0.5f;
    return v;
}

void silence(std::vector<float>& v, double from, double to) {
    for (auto i = static_cast<std::size_t>(from * rate); i < static_cast<std::size_t>(to * rate); ++i) v[i] = 0;
}

TEST(TranscriptionChunksTest, CutsFallInTheQuietestTenthBetween45And55Seconds) {
    struct Case {
        const char* name;
        std::vector<float> samples;
        std::vector<SampleChunk> expected;
    };
    auto gapAt50 = loud(60);
    silence(gapAt50, 50.0, 50.1);
    auto twoMinutes = loud(120);
    silence(twoMinutes, 50.0, 50.1);
    auto late = loud(60);
    silence(late, 54.9, 55.0);  // the last window of the search
    const std::vector<Case> cases{
        {"empty", {}, {}},
        {"exactly 55 s stays whole", loud(55), {{0, 880000}}},
        {"one sample more is cut", loud(55 + 1.0 / rate), {{0, 720800}, {720800, 880001}}},
        {"silent everywhere: the middle of the first window", std::vector<float>(60 * rate, 0.0f), {{0, 720800}, {720800, 960000}}},
        {"a quiet tenth at 50.0 s", gapAt50, {{0, 800800}, {800800, 960000}}},
        {"a quiet tenth at 54.9 s", late, {{0, 879200}, {879200, 960000}}},
    };
    for (const auto& c : cases) EXPECT_EQ(PocketSphinxEngine::splitIntoChunks(c.samples, rate), c.expected) << c.name;

    // Two minutes with a gap at 50 s: cut there, then again within 45-55 s of that cut.
    const auto chunks = PocketSphinxEngine::splitIntoChunks(twoMinutes, rate);
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0], (SampleChunk{0, 800800}));
    EXPECT_EQ(chunks[1].start, 800800u);
    EXPECT_GE(chunks[1].end - chunks[1].start, static_cast<std::size_t>(45.05 * rate));
    EXPECT_LE(chunks[1].end - chunks[1].start, static_cast<std::size_t>(54.95 * rate));
    EXPECT_EQ(chunks[2].end, twoMinutes.size());

    // A window whose sum is not a number never wins.
    auto nan = std::vector<float>(60 * rate, 0.1f);
    nan[45 * rate] = std::nanf("");
    EXPECT_EQ(PocketSphinxEngine::splitIntoChunks(nan, rate)[0].end, 45 * rate + 1600u + 800u);
}

// A recogniser that reports, per chunk, a word at 1.2 s, or nothing for a silent chunk.
struct FakeRecognizer {
    std::vector<std::size_t> lengths;
    std::vector<std::string> languages;
    std::vector<std::vector<std::string>> hints;
    std::function<void()> afterChunk;

    PocketSphinxEngine engine() {
        return PocketSphinxEngine([this](const std::string& language, const std::vector<std::string>& hinted)
                                      -> std::optional<PocketSphinxEngine::ChunkRecognizer> {
            languages.push_back(language);
            hints.push_back(hinted);
            if (!language.empty()) return std::nullopt;  // only the default language
            return [this](std::span<const float> samples) {
                lengths.push_back(samples.size());
                std::vector<RecognizedSegment> words;
                if (dsp_peak(samples) > 0.1f) words.push_back({"chunk" + std::to_string(lengths.size()), 1.2, 0.3, 0.75f});
                if (afterChunk) afterChunk();
                return words;
            };
        });
    }
    static float dsp_peak(std::span<const float> samples) {
        float p = 0;
        for (const float v : samples) p = std::max(p, std::abs(v));
        return p;
    }
};

// Points the temporary folder of the engine at a folder the test watches.
struct TemporaryDirectory {
    explicit TemporaryDirectory(const std::filesystem::path& folder) {
        if (const char* old = std::getenv("TMPDIR")) saved = old;
        ::setenv("TMPDIR", folder.c_str(), 1);
    }
    ~TemporaryDirectory() {
        if (saved)
            ::setenv("TMPDIR", saved->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }
    std::optional<std::string> saved;
};

TEST(TranscriptionEngineTest, WordsAreShiftedOntoTheTrackAndProgressFollowsTheChunks) {
    TempFolder folder;
    // 120 s, silent from 50 to 100.1 s: cut at 50.05 s (the quiet tenth), then at 95.1 s
    // (the first of the equally silent windows), so the second chunk hears nothing.
    auto samples = loud(120);
    silence(samples, 50.0, 100.1);
    const auto track = folder.path() / "mic.caf";
    writeMonoCAF(samples, track, rate);

    const auto scratch = folder.path() / "tmp";
    std::filesystem::create_directories(scratch);
    TemporaryDirectory tmp(scratch);
    FakeRecognizer fake;
    auto engine = fake.engine();
    TranscriptionEngine& protocol = engine;
    EXPECT_EQ(protocol.id(), "pocketsphinx");
    std::vector<double> progress;
    const auto words = protocol.transcribe(track, std::string("de-DE"), {"Quillmere"}, [&](double p) { progress.push_back(p); }, {});
    EXPECT_EQ(fake.languages, (std::vector<std::string>{"de-DE", ""}));  // unsupported: the default
    EXPECT_EQ(fake.hints, (std::vector<std::vector<std::string>>(2, {"Quillmere"})));
    EXPECT_EQ(fake.lengths, (std::vector<std::size_t>{800800, 720800, 398400}));
    EXPECT_EQ(progress, (std::vector<double>{1.0 / 3, 2.0 / 3, 1.0}));
    ASSERT_EQ(words.size(), 2u);  // the silent chunk adds nothing
    EXPECT_EQ(words[0].text, "Chunk1.");  // a sentence of its own: the next word is far away
    EXPECT_DOUBLE_EQ(words[0].start, 1.2);
    EXPECT_EQ(words[1].text, "Chunk3.");
    EXPECT_NEAR(words[1].start, 95.1 + 1.2, 1e-9);
    EXPECT_NEAR(words[1].end, 95.1 + 1.5, 1e-9);
    EXPECT_EQ(words[1].confidence, 0.75);
    EXPECT_FALSE(words[1].isDeleted);
    EXPECT_NE(words[0].id, words[1].id);
    EXPECT_TRUE(std::filesystem::is_empty(scratch));  // the chunk files went with their folder
}

TEST(TranscriptionEngineTest, CancellingLetsTheRunningChunkFinishAndLeavesNothing) {
    TempFolder folder;
    const auto track = folder.path() / "mic.caf";
    writeMonoCAF(loud(120), track, rate);
    const auto scratch = folder.path() / "tmp";
    std::filesystem::create_directories(scratch);
    TemporaryDirectory tmp(scratch);
    FakeRecognizer fake;
    bool cancelled = false;
    fake.afterChunk = [&] {
        if (fake.lengths.size() == 2) cancelled = true;  // while chunk 2 is recognised
    };
    auto engine = fake.engine();
    std::vector<double> progress;
    EXPECT_THROW(engine.transcribe(track, std::nullopt, {}, [&](double p) { progress.push_back(p); }, [&] { return cancelled; }),
                 CancellationError);
    EXPECT_EQ(fake.lengths.size(), 2u);
    EXPECT_EQ(progress.size(), 2u);
    EXPECT_TRUE(std::filesystem::is_empty(scratch));

    // A failing recogniser ends the call the same way, its error unchanged.
    PocketSphinxEngine failing([](const std::string&, const std::vector<std::string>&) -> std::optional<PocketSphinxEngine::ChunkRecognizer> {
        return [](std::span<const float>) -> std::vector<RecognizedSegment> { throw SpeechRecognitionError("decoder broke"); };
    });
    EXPECT_THROW(failing.transcribe(track, std::nullopt, {}, {}, {}), SpeechRecognitionError);
    EXPECT_TRUE(std::filesystem::is_empty(scratch));
}

TEST(TranscriptionEngineTest, NoSoundNoRecognizerAndUnreadableFiles) {
    TempFolder folder;
    const auto package = testing::copyOfSamplePackage(folder.path());
    const auto scratch = folder.path() / "tmp";
    std::filesystem::create_directories(scratch);
    TemporaryDirectory tmp(scratch);
    FakeRecognizer fake;
    auto engine = fake.engine();
    bool progressed = false;
    EXPECT_TRUE(engine.transcribe(package / "recording" / "screen.mov", std::nullopt, {}, [&](double) { progressed = true; }, {}).empty());
    EXPECT_FALSE(progressed);
    EXPECT_TRUE(fake.lengths.empty());
    EXPECT_TRUE(std::filesystem::is_empty(scratch));
    EXPECT_ANY_THROW(engine.transcribe(folder.path() / "missing.mov", std::nullopt, {}, {}, {}));

    PocketSphinxEngine none([](const std::string&, const std::vector<std::string>&) { return std::optional<PocketSphinxEngine::ChunkRecognizer>(); });
    try {
        none.transcribe(package / "recording" / "mic.mov", std::nullopt, {}, {}, {});
        ADD_FAILURE() << "no recogniser accepted";
    } catch (const TranscriptionError& error) {
        EXPECT_EQ(error.kind, TranscriptionError::Kind::unavailable);
        EXPECT_STREQ(error.what(), "Speech recognition isn't available for this language.");
    }
}

// The sentences spoken one after another, 1.5 s apart, into one track by "espeak-ng" or
// "flite"; absent when the synthesiser is not installed.
std::optional<std::filesystem::path> spokenTrack(const std::string& synthesiser, const std::vector<std::string>& sentences,
                                                 const std::filesystem::path& folder) {
    if (testing::commandOutput("command -v " + synthesiser).empty()) return std::nullopt;
    if (synthesiser == "espeak-ng") {  // one file, the pauses written as breaks
        std::string ssml = "<speak>";
        for (std::size_t i = 0; i < sentences.size(); ++i)
            ssml += sentences[i] + (i + 1 < sentences.size() ? "<break time=\"1500ms\"/>" : "");
        ssml += "</speak>";
        const auto file = folder / "speech.wav";
        if (std::system(("espeak-ng -m -s 150 -w '" + file.string() + "' '" + ssml + "'").c_str()) != 0) return std::nullopt;
        return file;
    }
    std::vector<float> track;
    for (std::size_t i = 0; i < sentences.size(); ++i) {
        const auto file = folder / (std::to_string(i) + ".wav");
        if (std::system(("flite -voice slt -t '" + sentences[i] + "' -o '" + file.string() + "' 2>/dev/null").c_str()) != 0)
            return std::nullopt;
        if (i > 0) track.resize(track.size() + static_cast<std::size_t>(1.5 * rate), 0.0f);
        const auto samples = loadMonoSamplesUninterrupted(file, rate);
        track.insert(track.end(), samples.begin(), samples.end());
    }
    const auto path = folder / "speech.caf";
    writeMonoCAF(track, path, rate);
    return path;
}

TEST(TranscriptionEngineTest, SpokenSentencesComeBackAsTimedWordsInsideTheSpeech) {
    if (!SpeechRecognizer::hasModel("")) GTEST_SKIP() << "no speech model installed";
    const std::vector<std::string> sentences{"The quick brown fox jumps over the lazy dog.",
                                             "Please open the settings window now.", "We will record a short video today."};
    struct Case {
        const char* synthesiser;
        // The most edits allowed for the 22 words, as the engine hears them today: a change that
        // hears them worse fails here, one that hears them better lowers the bound.
        std::size_t edits;
    };
    // espeak-ng's formant voice is far from any person the acoustic model learnt from, and
    // is heard poorly; flite's voice, made from recorded speech, nearly as a person's.
    const std::vector<Case> cases{{"espeak-ng", 21}, {"flite", 2}};
    for (const auto& c : cases) {
        TempFolder folder;
        const auto speech = spokenTrack(c.synthesiser, sentences, folder.path());
        if (!speech) {
            std::cout << c.synthesiser << " is not installed: left out\n";
            continue;
        }
        PocketSphinxEngine engine;
        const auto words = engine.transcribe(*speech, std::string("en-US"), {}, {}, {});
        ASSERT_FALSE(words.empty()) << c.synthesiser;
        const auto peaks = WaveformBuilder::peaks(loadMonoSamplesUninterrupted(*speech, 16000));
        const auto spans = SilenceDetector::speechRanges(peaks, WaveformBuilder::binsPerSecond);
        ASSERT_EQ(spans.size(), 3u) << c.synthesiser;  // the three sentences, apart
        std::string hypothesis;
        double previous = 0;
        for (const auto& word : words) {
            hypothesis += word.text + " ";
            EXPECT_GE(word.start, previous) << word.text;
            EXPECT_GT(word.end, word.start) << word.text;
            previous = word.start;
            EXPECT_GE(word.confidence, 0.0) << word.text;
            EXPECT_LE(word.confidence, 1.0) << word.text;
            const double middle = (word.start + word.end) / 2;
            EXPECT_TRUE(std::any_of(spans.begin(), spans.end(), [&](const TimeRange& r) { return r.start <= middle && middle <= r.end; }))
                << word.text << " at " << word.start << "-" << word.end;
        }
        std::string reference;
        for (const auto& sentence : sentences) reference += sentence + " ";
        const auto said = WordErrorRate::words(reference);
        EXPECT_LE(WordErrorRate::edits(said, WordErrorRate::words(hypothesis)), c.edits)
            << c.synthesiser << " heard: " << hypothesis;
    }
}

TEST(TranscriptionEngineTest, ATrackWithoutSpeechGivesNoWords) {
    if (!SpeechRecognizer::hasModel("")) GTEST_SKIP() << "no speech model installed";
    TempFolder folder;
    std::mt19937 random(11);
    std::normal_distribution<float> normal(0.0f, 1.0f);
    struct Case {
        const char* name;
        std::function<float(std::size_t)> sample;
    };
    const std::vector<Case> cases{
        {"silence", [](std::size_t) { return 0.0f; }},
        {"a quiet room", [&](std::size_t) { return 0.003f * normal(random); }},
        {"loud noise", [&](std::size_t) { return 0.25f * normal(random); }},
        {"bursts of noise", [&](std::size_t i) { return (i / 12000) % 3 == 1 ? 0.3f * normal(random) : 0.001f * normal(random); }},
    };
    PocketSphinxEngine engine;
    for (const auto& c : cases) {
        std::vector<float> samples(6 * rate);
        for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = c.sample(i);
        const auto track = folder.path() / "mic.caf";
        writeMonoCAF(samples, track, rate);
        const auto words = engine.transcribe(track, std::string("en-US"), {"Quillmere"}, {}, {});
        EXPECT_TRUE(words.empty()) << c.name << ": " << words.size() << " words, the first " << words.front().text;
    }
}

// Speech from a synthesiser whose voices are made from recorded speech, which the
// recogniser hears nearly as well as a person.
std::optional<std::filesystem::path> spokenByFlite(const std::filesystem::path& folder, const std::string& text) {
    if (testing::commandOutput("command -v flite").empty()) return std::nullopt;
    const auto file = folder / "spoken.wav";
    if (std::system(("flite -voice slt -t '" + text + "' -o '" + file.string() + "' 2>/dev/null").c_str()) != 0) return std::nullopt;
    return file;
}

TEST(TranscriptionEngineTest, HintedNamesAreHeardAndSpeltAsTheUserWroteThem) {
    if (!SpeechRecognizer::hasModel("")) GTEST_SKIP() << "no speech model installed";
    TempFolder folder;
    const auto speech = spokenByFlite(folder.path(), "Welcome to this short tour of Quillmere. Our data lives in a Postgres database.");
    if (!speech) GTEST_SKIP() << "flite is not installed";
    PocketSphinxEngine engine;
    auto heard = [&](const std::vector<std::string>& hints) {
        std::string text;
        for (const auto& word : engine.transcribe(*speech, std::string("en-US"), hints, {}, {})) text += word.text + " ";
        return text;
    };
    // Neither name is in the dictionary: without hints they cannot be heard.
    const std::string plain = heard({});
    EXPECT_EQ(plain.find("uillmere"), std::string::npos) << plain;
    EXPECT_EQ(plain.find("ostgres"), std::string::npos) << plain;
    const std::string hinted = heard({"Quillmere", "Postgres"});
    EXPECT_NE(hinted.find("Quillmere"), std::string::npos) << hinted;
    EXPECT_NE(hinted.find("Postgres"), std::string::npos) << hinted;
    // Sentences: a capital first letter and a full stop at the end.
    ASSERT_FALSE(hinted.empty());
    EXPECT_TRUE(std::isupper(static_cast<unsigned char>(hinted.front()))) << hinted;
    EXPECT_EQ(hinted.substr(hinted.size() - 2), ". ") << hinted;
}

TEST(TranscriptionEngineTest, KeyClicksAndRoomNoiseBetweenSentencesAddNoWords) {
    if (!SpeechRecognizer::hasModel("")) GTEST_SKIP() << "no speech model installed";
    TempFolder folder;
    const std::vector<std::string> sentences{"Click the record button to start a new take.",
                                             "Please save the project before you close the window."};
    std::mt19937 random(5);
    std::normal_distribution<float> normal(0.0f, 1.0f);
    // Typing in a quiet room: a 10 ms click every 0.3 s over faint noise.
    auto typing = [&](std::vector<float>& track, double seconds) {
        for (std::size_t i = 0; i < static_cast<std::size_t>(seconds * rate); ++i)
            track.push_back(0.002f * normal(random) + (i % 4800 < 160 ? 0.4f * normal(random) : 0.0f));
    };
    std::vector<float> track;
    std::vector<TimeRange> spoken;
    typing(track, 1.5);
    for (const auto& sentence : sentences) {
        const auto file = spokenByFlite(folder.path(), sentence);
        if (!file) GTEST_SKIP() << "flite is not installed";
        const auto samples = loadMonoSamplesUninterrupted(*file, rate);
        const double start = static_cast<double>(track.size()) / rate;
        for (const float v : samples) track.push_back(v + 0.002f * normal(random));
        spoken.push_back({start, static_cast<double>(track.size()) / rate});
        typing(track, 2.0);
    }
    const auto path = folder.path() / "mic.caf";
    writeMonoCAF(track, path, rate);

    PocketSphinxEngine engine;
    std::string heard;
    for (const auto& word : engine.transcribe(path, std::string("en-US"), {}, {}, {})) {
        heard += word.text + " ";
        const double middle = (word.start + word.end) / 2;
        EXPECT_TRUE(std::any_of(spoken.begin(), spoken.end(), [&](const TimeRange& r) { return r.start <= middle && middle <= r.end; }))
            << word.text << " at " << word.start << "-" << word.end;
    }
    // As clean, the recogniser hears "Click the record button to start a new date": one word wrong.
    EXPECT_LE(WordErrorRate::edits(WordErrorRate::words(sentences[0] + " " + sentences[1]), WordErrorRate::words(heard)), 2u)
        << heard;
}

}  // namespace
}  // namespace qm
