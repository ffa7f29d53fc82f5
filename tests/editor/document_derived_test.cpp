// The derived media of the editor document: waveform and speech, click track, music,
// cleaned-up voice, camera-hidden ranges, face track, filmstrip, frames and transcript.
#include <gtest/gtest.h>

#include <QLocale>

#include <cmath>

#include "editor/transcript_language.hpp"
#include "editor/local_analyses.hpp"
#include "editor_fixture.hpp"
#include "platform/media/sound_file.hpp"
#include "core/editing/dead_time.hpp"
#include "core/package/cursor_log.hpp"

namespace qm {
namespace {

using namespace qm::testing;

// 10 s of microphone: silence, a tone from 2 to 5 s, silence.
void writeMicrophone(const std::filesystem::path& file, double seconds = 10) {
    const int rate = 48000;
    std::vector<float> samples(static_cast<std::size_t>(seconds * rate), 0.0f);
    for (std::size_t i = 2 * rate; i < 5 * rate && i < samples.size(); ++i)
        samples[i] = 0.5f * static_cast<float>(std::sin(2 * M_PI * 220 * static_cast<double>(i) / rate));
    writeMonoFloatCaf(file, samples, rate);
}

TEST(DerivedMedia, TheMicrophoneWaveformIsCachedAtOneHundredPeaksASecond) {
    EditorTempFolder folder;
    PackageSpec spec;
    spec.duration = 10;
    spec.system = true;
    const auto package = writePackage(folder.path(), spec);
    writeMicrophone(package.recordingURL() / "mic.caf");
    DocumentRig rig;
    rig.analyses.sound = std::make_shared<LocalSoundLevels>();
    auto& doc = rig.open(package);
    rig.settle();
    const auto cache = package.derivedURL() / "waveform-mic.bin";
    ASSERT_TRUE(std::filesystem::exists(cache));
    EXPECT_EQ(std::filesystem::file_size(cache), 4000u);
    ASSERT_EQ(doc.waveform().size(), 1000u);
    EXPECT_NEAR(doc.waveform()[300], 0.5, 0.01);
    EXPECT_EQ(doc.waveform()[100], 0.0f);
    ASSERT_EQ(doc.speechRanges().size(), 1u);
    // The tone sounds from 2 to 5 s; speech ranges open a little before a voice and close a
    // little after it, so words at their edges are not clipped.
    EXPECT_GE(doc.speechRanges()[0].start, 1.8);
    EXPECT_LE(doc.speechRanges()[0].start, 2.0);
    EXPECT_GE(doc.speechRanges()[0].end, 5.0);
    EXPECT_LE(doc.speechRanges()[0].end, 5.5);
    EXPECT_EQ(doc.derivatives().speechRanges, doc.speechRanges());

    // The next opening reads the cache instead of decoding.
    writeFileAtomically(package.recordingURL() / "mic.caf", "not audio any more");
    DocumentRig again;
    again.analyses.sound = std::make_shared<LocalSoundLevels>();
    auto& reopened = again.open(package);
    again.settle();
    EXPECT_EQ(reopened.waveform(), doc.waveform());
}

TEST(DerivedMedia, SystemAudioAloneDrawsAWaveformButHasNoSpeech) {
    EditorTempFolder folder;
    PackageSpec spec;
    spec.duration = 10;
    spec.mic = false;
    spec.system = true;
    const auto package = writePackage(folder.path(), spec);
    writeMicrophone(package.recordingURL() / "system.caf");
    DocumentRig rig;
    rig.analyses.sound = std::make_shared<LocalSoundLevels>();
    auto& doc = rig.open(package);
    rig.settle();
    EXPECT_TRUE(std::filesystem::exists(package.derivedURL() / "waveform-system.bin"));
    EXPECT_FALSE(std::filesystem::exists(package.derivedURL() / "waveform-mic.bin"));
    EXPECT_EQ(doc.waveform().size(), 1000u);
    EXPECT_TRUE(doc.speechRanges().empty());
}

TEST(DerivedMedia, SilencesBetweenSpeech) {
    struct Case {
        std::vector<TimeRange> speech;
        double duration;
        std::vector<TimeRange> expected;
    };
    const Case cases[] = {
        {{}, 10, {{0, 10}}},
        {{}, 1, {}},
        {{{2, 4}, {4.5, 6}}, 10, {{0, 2}, {6, 10}}},
        {{{0, 3}, {5, 10}}, 10, {{3, 5}}},
    };
    for (const Case& c : cases) EXPECT_EQ(silences(c.speech, c.duration, 1.5), c.expected);
}

class FakeVoice : public VoiceCleaner {
public:
    struct Call {
        VoiceMode mode;
        ProgressFn progress;
        CancelFlag cancel;
    };
    std::vector<Call> calls;
    std::optional<std::string> failWith;
    std::optional<std::filesystem::path> process(const std::filesystem::path&, VoiceMode mode,
                                                 const std::filesystem::path& dir, const ProgressFn& progress,
                                                 const CancelFlag& cancel) override {
        calls.push_back({mode, progress, cancel});
        progress(0.5);
        if (failWith) throw std::runtime_error(*failWith);
        return dir / (std::string(toString(mode)) + ".caf");
    }
};

class DerivedRig : public ::testing::Test {
protected:
    EditorDocument& open(PackageSpec spec = {}) {
        auto& d = rig.open(writePackage(folder.path(), spec));
        rig.settle();
        return d;
    }
    void setVoice(VoiceMode mode) {
        rig.doc->edit("Voice", std::nullopt, [mode](Project& p) { p.audio.voiceMode = mode; });
    }
    EditorTempFolder folder;
    DocumentRig rig;
};

TEST_F(DerivedRig, OnlyTheNewestVoiceModeIsApplied) {
    auto voice = std::make_shared<FakeVoice>();
    rig.analyses.voice = voice;
    auto& doc = open();
    setVoice(VoiceMode::noiseReduction);
    EXPECT_EQ(doc.voiceProgress(), 0.0);
    setVoice(VoiceMode::podcast);
    rig.settle();  // both jobs finish, the older one last would be wrong; run in order
    ASSERT_EQ(voice->calls.size(), 2u);
    EXPECT_TRUE(voice->calls[0].cancel->load()) << "the replaced run was not cancelled";
    ASSERT_TRUE(doc.derivatives().processedMicURL);
    EXPECT_EQ(doc.derivatives().processedMicURL->filename(), "podcast.caf");
    EXPECT_EQ(doc.voiceProgress(), std::nullopt);

    // A late progress report of the replaced run changes nothing.
    voice->calls[0].progress(0.9);
    rig.scheduler->drain();
    EXPECT_EQ(doc.voiceProgress(), std::nullopt);
}

TEST_F(DerivedRig, BackToStandardClearsTheVoiceAtOnceAndTheCancelledRunSaysNothing) {
    auto voice = std::make_shared<FakeVoice>();
    rig.analyses.voice = voice;
    auto& doc = open();
    setVoice(VoiceMode::podcast);
    rig.settle();
    ASSERT_TRUE(doc.derivatives().processedMicURL);
    setVoice(VoiceMode::noiseReduction);
    setVoice(VoiceMode::standard);
    EXPECT_EQ(doc.derivatives().processedMicURL, std::nullopt);
    voice->failWith = "stopped";
    rig.settle();
    EXPECT_EQ(doc.derivatives().processedMicURL, std::nullopt);
    EXPECT_EQ(doc.voiceProgress(), std::nullopt);
    EXPECT_EQ(doc.notice(), std::nullopt);
}

TEST_F(DerivedRig, AFailedVoiceRunKeepsTheOriginalAudioAndSaysWhy) {
    auto voice = std::make_shared<FakeVoice>();
    voice->failWith = "The file is damaged.";
    rig.analyses.voice = voice;
    auto& doc = open();
    setVoice(VoiceMode::podcast);
    rig.settle();
    EXPECT_EQ(doc.notice(), "Voice processing failed, so the original audio is used. The file is damaged.");
    EXPECT_EQ(doc.voiceProgress(), std::nullopt);
    EXPECT_EQ(doc.derivatives().processedMicURL, std::nullopt);
}

TEST_F(DerivedRig, WithoutAMicrophoneNoVoiceRunStarts) {
    auto voice = std::make_shared<FakeVoice>();
    rig.analyses.voice = voice;
    PackageSpec spec;
    spec.mic = false;
    auto& doc = open(spec);
    setVoice(VoiceMode::podcast);
    rig.settle();
    EXPECT_TRUE(voice->calls.empty());
    EXPECT_EQ(doc.voiceProgress(), std::nullopt);
}

class FakeClicks : public ClickTrackMaker {
public:
    int builds = 0;
    std::filesystem::path build(const std::vector<ClickEvent>&, double, const std::string& id,
                                const std::filesystem::path& dir) override {
        ++builds;
        return dir / ("clicks-" + id + ".caf");
    }
};
class FakeMusic : public MusicLibrary {
public:
    std::filesystem::path url(const std::string& id, const std::filesystem::path& dir) override {
        return dir / (id + ".caf");
    }
};

TEST_F(DerivedRig, ClickTrackAndMusicFollowTheirSettings) {
    auto clicks = std::make_shared<FakeClicks>();
    rig.analyses.clickTrack = clicks;
    rig.analyses.music = std::make_shared<FakeMusic>();
    rig.settings->music = "/music";
    PackageSpec spec;
    spec.cursor = {clickAt(3, 0.5f, 0.5f)};
    auto& doc = open(spec);
    doc.edit("Click", std::nullopt, [](Project& p) { p.look.cursor.clickSoundID = "tick"; });
    doc.edit("Click", std::nullopt, [](Project& p) { p.look.cursor.clickSoundID = "pop"; });
    EXPECT_EQ(doc.derivatives().clickTrackURL, std::nullopt) << "the track is made in the background";
    ASSERT_EQ(rig.work->jobs.size(), 2u);
    auto older = std::move(rig.work->jobs.front());
    rig.work->jobs.pop_front();
    rig.work->runAll();  // the newer track first,
    older();             // the replaced one answers last
    rig.scheduler->drain();
    ASSERT_TRUE(doc.derivatives().clickTrackURL);
    EXPECT_EQ(doc.derivatives().clickTrackURL->filename(), "clicks-pop.caf");
    const int builds = rig.preview->compositionBuilds;
    doc.edit("Click", std::nullopt, [](Project& p) { p.look.cursor.clickSoundID.reset(); });
    EXPECT_EQ(doc.derivatives().clickTrackURL, std::nullopt);
    EXPECT_EQ(rig.preview->compositionBuilds, builds + 1);

    doc.edit("Music", std::nullopt, [](Project& p) {
        p.audio.musicBuiltinID = "calm";
        p.audio.musicPath = "/home/me/song.mp3";
    });
    EXPECT_EQ(doc.derivatives().musicURL, std::filesystem::path("/home/me/song.mp3"));
    doc.edit("Music", std::nullopt, [](Project& p) { p.audio.musicPath.reset(); });
    rig.settle();
    EXPECT_EQ(doc.derivatives().musicURL, std::filesystem::path("/music/calm.caf"));

    // An edit that touches none of the settings publishes no new derivatives.
    int published = 0;
    doc.observe([&](EditorDocument::Field f) { published += f == EditorDocument::Field::derivatives; });
    doc.addZoom(ZoomStyle::classic, 10);
    rig.settle();
    EXPECT_EQ(published, 0);
    EXPECT_EQ(clicks->builds, 2);
}

class FakeLevels : public SoundLevels {
public:
    std::vector<float> waveform(const std::filesystem::path&, const std::filesystem::path&) override {
        return std::vector<float>(3000, 0.0f);
    }
    std::vector<TimeRange> speechRanges(const std::vector<float>&, int) override { return {{0, 10}, {20, 30}}; }
};

TEST_F(DerivedRig, CameraHiddenRangesFollowTheCut) {
    rig.analyses.sound = std::make_shared<FakeLevels>();
    auto& doc = open();
    doc.edit("Hide", std::nullopt, [](Project& p) { p.look.camera.hideDuringSilence = true; });
    EXPECT_EQ(doc.cameraHiddenRanges(), (std::vector<TimeRange>{{10, 20}}));
    EXPECT_EQ(rig.preview->cameraHidden, doc.cameraHiddenRanges());
    doc.tighten({{2, 6}}, TightenMode::cut());
    EXPECT_EQ(doc.cameraHiddenRanges(), (std::vector<TimeRange>{{6, 16}}));
    doc.tighten({{10, 20}}, TightenMode::cut());  // the silence itself is cut away
    EXPECT_TRUE(doc.cameraHiddenRanges().empty());
}

class FakeFaces : public FaceTracker {
public:
    int builds = 0;
    CancelFlag cancel;
    std::vector<FaceSample> build(const std::filesystem::path&, const std::filesystem::path& cache, const ProgressFn&,
                                  const CancelFlag& flag) override {
        ++builds;
        cancel = flag;
        writeFileAtomically(cache, "[]");
        return {FaceSample{1, 0.4, 0.5}};
    }
};

TEST_F(DerivedRig, FaceTrackingStartsOnceAndOnlyWithACamera) {
    for (bool camera : {false, true}) {
        DocumentRig r;
        EditorTempFolder f;
        auto faces = std::make_shared<FakeFaces>();
        r.analyses.faces = faces;
        PackageSpec spec;
        spec.camera = camera;
        const auto package = writePackage(f.path(), spec);
        auto& doc = r.open(package);
        r.settle();
        doc.edit("Faces", std::nullopt, [](Project& p) { p.look.camera.faceTracking = true; });
        doc.edit("Padding", std::nullopt, [](Project& p) { p.look.padding = 0.2; });
        r.settle();
        EXPECT_EQ(faces->builds, camera ? 1 : 0);
        EXPECT_EQ(doc.faceTrack().size(), camera ? 1u : 0u);
        EXPECT_EQ(std::filesystem::exists(package.derivedURL() / "faces.json"), camera);
        if (!camera) continue;
        ASSERT_TRUE(faces->cancel);
        EXPECT_FALSE(*faces->cancel);
        r.doc.reset();  // the window closes
        EXPECT_TRUE(*faces->cancel) << "a track still running stops when its document closes";
    }
}

// ---- Filmstrip, frames, transcript ---------------------------------------------------------------

TEST(Filmstrip, FrameCountAndTimes) {
    auto times = EditorDocument::filmstripTimes(10);
    ASSERT_EQ(times.size(), 8u);
    EXPECT_DOUBLE_EQ(times[0], 0.625);
    EXPECT_DOUBLE_EQ(times[7], 9.375);
    times = EditorDocument::filmstripTimes(100);
    ASSERT_EQ(times.size(), 50u);
    EXPECT_DOUBLE_EQ(times[0], 1);
    EXPECT_DOUBLE_EQ(times[1] - times[0], 2);
    EXPECT_EQ(EditorDocument::filmstripTimes(1800).size(), 160u);
    times = EditorDocument::filmstripTimes(0);
    EXPECT_EQ(times, std::vector<double>(8, 0.0));
}

class FakeFrames : public StillFrameSource {
public:
    std::vector<std::pair<double, int>> requests;
    int readable = 1000;
    std::optional<QImage> frame(const std::filesystem::path&, double t, int maxSide, double) override {
        requests.push_back({t, maxSide});
        if (static_cast<int>(requests.size()) > readable) return std::nullopt;
        return QImage(maxSide, maxSide * 9 / 16, QImage::Format_ARGB32_Premultiplied);
    }
};

TEST(Filmstrip, FillsInStepsOfSixteen) {
    EditorTempFolder folder;
    PackageSpec spec;
    spec.duration = 100;  // 50 times, 40 of them readable
    DocumentRig rig;
    auto frames = std::make_shared<FakeFrames>();
    frames->readable = 40;
    rig.analyses.frames = frames;
    auto& doc = rig.open(writePackage(folder.path(), spec));
    std::vector<std::size_t> sizes;
    doc.observe([&](EditorDocument::Field f) {
        if (f == EditorDocument::Field::thumbnails) sizes.push_back(doc.thumbnails().size());
    });
    rig.settle();
    // Empty until the first frame, then 16 and 32; after the last readable frame every
    // failed attempt leaves 40 entries, which is no multiple of 16; then the final list.
    EXPECT_EQ(sizes, (std::vector<std::size_t>{16, 32, 40}));
    EXPECT_DOUBLE_EQ(doc.thumbnails().front().t, 1.0);
    EXPECT_EQ(frames->requests.front().second, 240);
}

TEST(Frames, ANegativeTimeReadsTheFirstFrameAndNoScreenGivesNothing) {
    EditorTempFolder folder;
    DocumentRig rig;
    auto frames = std::make_shared<FakeFrames>();
    rig.analyses.frames = frames;
    auto& doc = rig.open(writePackage(folder.path(), {}));
    rig.settle();
    frames->requests.clear();
    std::vector<bool> got;
    doc.frameImageAtSource(-2, [&](std::optional<QImage> image) { got.push_back(image.has_value()); });
    rig.settle();
    EXPECT_EQ(got, (std::vector<bool>{true}));
    EXPECT_EQ(frames->requests.back(), (std::pair<double, int>{0.0, 1280}));

    EditorTempFolder other;
    PackageSpec noScreen;
    noScreen.screen = false;
    DocumentRig rig2;
    rig2.analyses.frames = frames;
    rig2.open(writePackage(other.path(), noScreen)).frameImageAtSource(3, [&](std::optional<QImage> image) {
        got.push_back(image.has_value());
    });
    EXPECT_EQ(got, (std::vector<bool>{true, false}));
}

class FakeSpeech : public SpeechTranscriber {
public:
    struct Call {
        std::optional<std::string> locale;
        std::vector<std::string> hints;
        ProgressFn progress;
        CancelFlag cancel;
    };
    std::vector<Call> calls;
    std::vector<TranscriptWord> words;
    std::optional<std::string> failWith;
    std::string engineID() const override { return "pocketsphinx"; }
    std::vector<TranscriptWord> transcribe(const std::filesystem::path&, const std::optional<std::string>& locale,
                                           const std::vector<std::string>& hints, const ProgressFn& progress,
                                           const CancelFlag& cancel) override {
        calls.push_back({locale, hints, progress, cancel});
        if (failWith) throw std::runtime_error(*failWith);
        return words;
    }
};

TEST_F(DerivedRig, TranscribingStoresTheWordsAsOneStep) {
    auto speech = std::make_shared<FakeSpeech>();
    speech->words = {TranscriptWord{Uuid::random(), "hello", 1, 1.4, 0.9, false}};
    rig.analyses.speech = speech;
    auto& doc = open();
    doc.edit("Hints", std::nullopt, [](Project& p) { p.captions.hints = " Quillmere ,, \tzoom\t, "; });
    doc.generateTranscript();
    EXPECT_EQ(doc.transcribeProgress(), 0.0);
    rig.settle();
    ASSERT_EQ(speech->calls.size(), 1u);
    EXPECT_EQ(speech->calls[0].hints, (std::vector<std::string>{"Quillmere", "zoom"}));
    EXPECT_EQ(speech->calls[0].locale, std::nullopt);
    ASSERT_TRUE(doc.project().transcript);
    EXPECT_EQ(doc.project().transcript->engine, "pocketsphinx");
    EXPECT_EQ(doc.project().transcript->language, transcriptLanguageTag(std::nullopt, QLocale::system()));
    EXPECT_TRUE(doc.project().captions.enabled);
    EXPECT_EQ(doc.undoManager().undoActionName(), "Generate Transcript");
    EXPECT_EQ(doc.transcribeProgress(), std::nullopt);

    speech->words.clear();
    doc.generateTranscript();
    rig.settle();
    EXPECT_EQ(doc.notice(), "No speech was found in the microphone track.");
    EXPECT_TRUE(doc.project().transcript->words.empty());
}

// A transcript names a language a person can read back: never the "C" of a desktop without one.
TEST(TranscriptLanguage, TheRequestedLanguageElseTheDesktopsElseEnglish) {
    struct Case {
        std::optional<std::string> requested;
        const char* desktop;
        const char* stored;
    };
    const Case cases[] = {
        {"fr-FR", "de_DE", "fr-FR"}, {std::nullopt, "de_DE", "de-DE"}, {std::nullopt, "en_GB", "en-GB"},
        {std::nullopt, "C", "en-US"}, {std::nullopt, "POSIX", "en-US"}, {std::string(), "C", "en-US"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(transcriptLanguageTag(c.requested, QLocale(QString::fromLatin1(c.desktop))), c.stored) << c.desktop;
}

TEST_F(DerivedRig, ANewerTranscriptionReplacesTheRunningOne) {
    auto speech = std::make_shared<FakeSpeech>();
    rig.analyses.speech = speech;
    auto& doc = open();
    doc.generateTranscript();
    speech->words = {TranscriptWord{Uuid::random(), "second", 1, 2, 1, false}};
    doc.generateTranscript();
    rig.work->runFirst();  // the first run answers late, with its words
    speech->words = {TranscriptWord{Uuid::random(), "newest", 1, 2, 1, false}};
    rig.settle();
    ASSERT_EQ(speech->calls.size(), 2u);
    EXPECT_TRUE(speech->calls[0].cancel->load());
    EXPECT_EQ(doc.project().transcript->words.at(0).text, "newest");
    EXPECT_EQ(doc.undoManager().undoCount(), 1u);

    speech->failWith = "Speech recognition isn't available.";
    doc.generateTranscript();
    rig.settle();
    EXPECT_EQ(doc.notice(), "Speech recognition isn't available.");
    EXPECT_EQ(doc.project().transcript->words.at(0).text, "newest");
}

TEST_F(DerivedRig, AResultForAClosedDocumentIsDropped) {
    auto speech = std::make_shared<FakeSpeech>();
    rig.analyses.speech = speech;
    auto& doc = open();
    doc.generateTranscript();
    rig.doc.reset();
    EXPECT_NO_FATAL_FAILURE(rig.settle());
}

// A retake's new part is heard again: its words join the transcript in order, every other
// word (a correction, a word cut out) stays as it was, and the notice says when the words
// are in, when the part had none, and when they could not be made and what to do.
TEST_F(DerivedRig, ARetakesNewPartIsTranscribedAndItsWordsJoinTheTranscript) {
    auto speech = std::make_shared<FakeSpeech>();
    rig.analyses.speech = speech;
    auto& doc = open();
    const TranscriptWord before{Uuid::random(), "Corrected", 1, 1.5, 1, false};
    const TranscriptWord after{Uuid::random(), "later", 9, 9.5, 1, true};
    doc.edit("Words", std::nullopt, [&](Project& p) { p.transcript = Transcript{"pocketsphinx", "en-US", {before, after}}; });
    // The whole microphone is heard; the words of the new part [3, 6) are taken.
    speech->words = {TranscriptWord{Uuid::random(), "Corrected", 1, 1.5, 1, false},
                     TranscriptWord{Uuid::random(), "new", 3.2, 3.6, 1, false},
                     TranscriptWord{Uuid::random(), "take", 5.7, 6.1, 1, false},
                     TranscriptWord{Uuid::random(), "later", 9, 9.5, 1, false}};
    doc.transcribeNewPart(TimeRange{3, 6});
    EXPECT_EQ(doc.transcribeProgress(), 0.0) << "the Captions tab shows the work";
    rig.settle();
    ASSERT_TRUE(doc.project().transcript);
    std::vector<std::string> texts;
    for (const TranscriptWord& w : doc.project().transcript->words) texts.push_back(w.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Corrected", "new", "take", "later"}));
    EXPECT_EQ(doc.project().transcript->words.front(), before);
    EXPECT_EQ(doc.project().transcript->words.back(), after) << "a word cut out stays cut out";
    EXPECT_EQ(doc.notice(), "The new take's captions are in.");

    struct Case {
        const char* name;
        std::vector<TranscriptWord> words;
        std::optional<std::string> failure;
        const char* notice;
    } cases[] = {
        {"silence", {}, std::nullopt, "No speech was found in the new take, so it has no captions."},
        {"a failure", {}, "Speech recognition isn't available.",
         "The new take's captions couldn't be made (Speech recognition isn't available). Use \u201CGenerate "
         "again\u201D in the Captions tab."},
    };
    for (const Case& c : cases) {
        speech->words = c.words;
        speech->failWith = c.failure;
        doc.transcribeNewPart(TimeRange{20, 22});
        rig.settle();
        EXPECT_EQ(doc.notice(), c.notice) << c.name;
        EXPECT_EQ(doc.project().transcript->words.size(), 4u) << c.name;
    }
}

}  // namespace
}  // namespace qm
