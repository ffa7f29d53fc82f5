#include "analysis/transcription_engine.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "analysis/silence_detector.hpp"
#include "analysis/waveform_builder.hpp"
#include "analysis_test_support.hpp"
#include "generated/audio_samples.hpp"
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
    std::function<void()> afterChunk;

    PocketSphinxEngine engine() {
        return PocketSphinxEngine([this](const std::string& language) -> std::optional<PocketSphinxEngine::ChunkRecognizer> {
            languages.push_back(language);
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
    EXPECT_EQ(fake.lengths, (std::vector<std::size_t>{800800, 720800, 398400}));
    EXPECT_EQ(progress, (std::vector<double>{1.0 / 3, 2.0 / 3, 1.0}));
    ASSERT_EQ(words.size(), 2u);  // the silent chunk adds nothing
    EXPECT_EQ(words[0].text, "chunk1");
    EXPECT_DOUBLE_EQ(words[0].start, 1.2);
    EXPECT_EQ(words[1].text, "chunk3");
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
    PocketSphinxEngine failing([](const std::string&) -> std::optional<PocketSphinxEngine::ChunkRecognizer> {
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

    PocketSphinxEngine none([](const std::string&) { return std::optional<PocketSphinxEngine::ChunkRecognizer>(); });
    try {
        none.transcribe(package / "recording" / "mic.mov", std::nullopt, {}, {}, {});
        ADD_FAILURE() << "no recogniser accepted";
    } catch (const TranscriptionError& error) {
        EXPECT_EQ(error.kind, TranscriptionError::Kind::unavailable);
        EXPECT_STREQ(error.what(), "Speech recognition isn't available for this language.");
    }
}

// Word error rate: the edit distance between the word lists over the reference's length.
double wordErrorRate(const std::vector<std::string>& reference, const std::vector<std::string>& hypothesis) {
    std::vector<std::vector<std::size_t>> d(reference.size() + 1, std::vector<std::size_t>(hypothesis.size() + 1));
    for (std::size_t i = 0; i <= reference.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= hypothesis.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= reference.size(); ++i)
        for (std::size_t j = 1; j <= hypothesis.size(); ++j)
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (reference[i - 1] == hypothesis[j - 1] ? 0 : 1)});
    return static_cast<double>(d[reference.size()][hypothesis.size()]) / static_cast<double>(reference.size());
}

std::vector<std::string> wordsOf(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;) {
        std::string plain;
        for (const char c : w)
            if (std::isalpha(static_cast<unsigned char>(c)) || c == '\'') plain.push_back(static_cast<char>(std::tolower(c)));
        if (!plain.empty()) words.push_back(plain);
    }
    return words;
}

TEST(TranscriptionEngineTest, SpokenSentencesComeBackAsTimedWordsInsideTheSpeech) {
    if (!SpeechRecognizer::hasModel("")) GTEST_SKIP() << "no speech model installed";
    if (testing::commandOutput("command -v espeak-ng").empty()) GTEST_SKIP() << "espeak-ng is not installed";
    TempFolder folder;
    const auto speech = folder.path() / "speech.wav";
    const std::vector<std::string> sentences{"The quick brown fox jumps over the lazy dog.",
                                             "Please open the settings window now.", "We will record a short video today."};
    std::string ssml = "<speak>";
    for (std::size_t i = 0; i < sentences.size(); ++i)
        ssml += sentences[i] + (i + 1 < sentences.size() ? "<break time=\"1500ms\"/>" : "");
    ssml += "</speak>";
    ASSERT_EQ(std::system(("espeak-ng -m -s 150 -w '" + speech.string() + "' '" + ssml + "'").c_str()), 0);

    PocketSphinxEngine engine;
    const auto words = engine.transcribe(speech, std::string("en-US"), {}, {}, {});
    ASSERT_FALSE(words.empty());
    const auto peaks = WaveformBuilder::peaks(loadMonoSamplesUninterrupted(speech, 16000));
    const auto spans = SilenceDetector::speechRanges(peaks, WaveformBuilder::binsPerSecond);
    ASSERT_EQ(spans.size(), 3u);  // the three sentences, apart
    std::vector<std::string> heard;
    double previous = 0;
    for (const auto& word : words) {
        heard.push_back(word.text);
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
    for (const auto& s : sentences) reference += s + " ";
    std::string hypothesis;
    for (const auto& w : heard) hypothesis += w + " ";
    // The engine hears these sentences poorly: 21 edits for their 22 words (a word error rate
    // of 0.95) with the English model and voice installed today. A change that hears them worse
    // fails here; one that hears them better lowers this bound.
    const double errorRate = wordErrorRate(wordsOf(reference), wordsOf(hypothesis));
    EXPECT_LE(errorRate, 21.0 / 22 + 1e-9) << "heard: " << hypothesis;
}

}  // namespace
}  // namespace qm
