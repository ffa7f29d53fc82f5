// Secrets on screen, chapters, publishing text, thumbnails and brand kits.
#include <gtest/gtest.h>

#include "core/ai/ai_protocol.hpp"

#include "core/story/redaction.hpp"
#include "editor_fixture.hpp"
#include "core/editing/dead_time.hpp"
#include "core/package/element_log.hpp"

namespace qm {
namespace {

using namespace qm::testing;

class FakeScanner : public SecretsScanner {
public:
    std::vector<SensitiveDetection> detections;
    std::optional<std::string> failWith;
    bool cancel = false;
    int scans = 0;
    ProgressFn lastProgress;
    std::vector<TimeRange> lastRanges;
    std::vector<SensitiveDetection> scan(const std::filesystem::path&, double, const std::vector<TimeRange>& ranges,
                                         const Options& options, const ProgressFn& progress,
                                         const CancelFlag&) override {
        ++scans;
        lastProgress = progress;
        lastRanges = ranges;
        EXPECT_EQ(options.rate, 2.0);
        progress(0.5);
        if (cancel) throw AnalysisCancelled();
        if (failWith) throw std::runtime_error(*failWith);
        return detections;
    }
};

// An email seen at one place from 2 to 4 s and a key at another from 3 to 5 s.
std::vector<SensitiveDetection> twoSecrets() {
    std::vector<SensitiveDetection> out;
    for (double t = 2; t <= 4; t += 0.5) out.push_back({t, Rect2{0.1, 0.1, 0.2, 0.05}, SensitiveKind::email});
    for (double t = 3; t <= 5; t += 0.5) out.push_back({t, Rect2{0.5, 0.6, 0.3, 0.05}, SensitiveKind::apiKey});
    return out;
}

class Publishing : public ::testing::Test {
protected:
    EditorDocument& open(PackageSpec spec = {}) {
        rig.analyses.secrets = scanner;
        auto& d = rig.open(writePackage(folder.path(), spec));
        rig.settle();
        return d;
    }
    EditorTempFolder folder;
    DocumentRig rig;
    std::shared_ptr<FakeScanner> scanner = std::make_shared<FakeScanner>();
};

TEST_F(Publishing, AScanHidesEverySecretAsOneStep) {
    auto& doc = open();
    scanner->detections = twoSecrets();
    std::vector<int> results;
    doc.scanForSecrets({SensitiveKind::email, SensitiveKind::apiKey}, MaskKind::solid,
                       [&](int n) { results.push_back(n); });
    doc.scanForSecrets({}, MaskKind::blur, [&](int n) { results.push_back(100 + n); });  // ignored while running
    EXPECT_EQ(doc.scanProgress(), 0.0);
    rig.settle();
    EXPECT_EQ(scanner->scans, 1);
    ASSERT_EQ(results.size(), 1u);
    int regions = 0;
    for (const auto& m : doc.project().masks) {
        EXPECT_TRUE(m.isAutoRedaction);
        EXPECT_EQ(m.kind, MaskKind::solid);
        EXPECT_EQ(m.opacity, 1.0);
        regions += static_cast<int>(m.regions.size());
    }
    EXPECT_EQ(results[0], regions);
    EXPECT_EQ(results[0], 2);
    EXPECT_EQ(doc.undoManager().undoActionName(), "Hide Secrets");
    EXPECT_EQ(doc.undoManager().undoCount(), 1u);
    EXPECT_TRUE(doc.visibleTracks().count(ExtraTrack::masks));
    EXPECT_EQ(doc.scanProgress(), std::nullopt);

    // A progress report that arrives after the end is dropped.
    scanner->lastProgress(0.7);
    rig.scheduler->drain();
    EXPECT_EQ(doc.scanProgress(), std::nullopt);

    // Removing what was found keeps the user's own masks.
    doc.addMask(MaskKind::blur, 20);
    doc.removeFoundSecrets();
    ASSERT_EQ(doc.project().masks.size(), 1u);
    EXPECT_FALSE(doc.project().masks[0].isAutoRedaction);
    const auto steps = doc.undoManager().undoCount();
    doc.removeFoundSecrets();
    EXPECT_EQ(doc.undoManager().undoCount(), steps);
}

TEST_F(Publishing, ABlurCoverKeepsTheRedactionOpacityAndOnlyKeptClipsAreRead) {
    auto& doc = open();
    doc.tighten({{10, 20}}, TightenMode::cut());
    scanner->detections = twoSecrets();
    doc.scanForSecrets({SensitiveKind::email}, MaskKind::blur, {});
    rig.settle();
    EXPECT_EQ(scanner->lastRanges, (std::vector<TimeRange>{{0, 10}, {20, 30}}));
    ASSERT_FALSE(doc.project().masks.empty());
    EXPECT_EQ(doc.project().masks[0].kind, MaskKind::blur);
    const auto model = RedactionTracker::segments(twoSecrets(), 30, 0.5);
    ASSERT_FALSE(model.empty());
    EXPECT_EQ(doc.project().masks[0].opacity, model[0].opacity);
}

TEST_F(Publishing, AFailedOrCancelledOrEmptyScan) {
    auto& doc = open();
    struct Case {
        bool cancel;
        std::optional<std::string> fail;
        int result;
        std::optional<std::string> notice;
    };
    const Case cases[] = {
        {true, std::nullopt, -1, std::nullopt},
        {false, "Text recognition isn't available.", -1, "Text recognition isn't available."},
        {false, std::nullopt, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        doc.setNotice(std::nullopt);
        scanner->cancel = c.cancel;
        scanner->failWith = c.fail;
        scanner->detections.clear();
        int result = 99;
        doc.scanForSecrets({SensitiveKind::email}, MaskKind::solid, [&](int n) { result = n; });
        rig.settle();
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(doc.notice(), c.notice);
        EXPECT_EQ(doc.scanProgress(), std::nullopt);
        EXPECT_FALSE(doc.undoManager().canUndo());
    }
}

class FakeChapters : public ChapterWriter {
public:
    AIChapterPlan answer;
    std::optional<std::string> failWith;
    int requests = 0;
    bool isReady = true;
    std::function<void(const std::string&)> lastProgress;
    bool ready() override { return isReady; }
    std::string recipient() const override { return "the AI service at ai.example.com"; }
    AIChapterPlan plan(const Project&, const std::vector<ElementHit>&,
                       const std::function<void(const std::string&)>& progress) override {
        ++requests;
        lastProgress = progress;
        progress("Watching your recording\u2026");
        if (failWith) throw std::runtime_error(*failWith);
        return answer;
    }
};

TEST_F(Publishing, WritingChaptersAsksOnceAndSendsOneRequestAtATime) {
    auto chapters = std::make_shared<FakeChapters>();
    rig.analyses.chapters = chapters;
    auto& doc = open();
    rig.dialogs->askAnswer = 1;  // Cancel
    doc.writeChaptersWithAI();
    EXPECT_EQ(chapters->requests, 0);
    EXPECT_EQ(doc.chapterStatus(), std::nullopt);
    EXPECT_FALSE(rig.settings->consent);

    rig.dialogs->askAnswer = 0;
    chapters->answer.title = "A title";
    chapters->answer.summary = "";
    chapters->answer.chapters = {{0, "Start"}, {12, "Middle"}};
    doc.writeChaptersWithAI();
    EXPECT_EQ(doc.chapterStatus(), "Starting\u2026");
    doc.writeChaptersWithAI();
    rig.settle();
    EXPECT_EQ(chapters->requests, 1);
    EXPECT_EQ(rig.dialogs->questions.size(), 2u);  // asked again after the cancel, not after the consent
    EXPECT_TRUE(rig.settings->consent);
    // The question names what is sent and the service it goes to.
    for (const char* part : {"14 still frames", "the transcript", "where and when you clicked", "keyboard shortcuts",
                             "to the AI service at ai.example.com", "Typed text is never sent"})
        EXPECT_NE(rig.dialogs->informativeTexts[0].find(part), std::string::npos) << part;
    EXPECT_EQ(doc.project().chapters.size(), 2u);
    EXPECT_EQ(doc.project().publishing.title, "A title");
    EXPECT_EQ(doc.notice(), "Wrote 2 chapters, a title and a summary. Undo with Ctrl+Z.");
    EXPECT_EQ(doc.chapterStatus(), std::nullopt);

    // A late progress step must not block the next request.
    chapters->lastProgress("Writing\u2026");
    rig.scheduler->drain();
    EXPECT_EQ(doc.chapterStatus(), std::nullopt);

    // An answer with no usable text keeps the old title but replaces the chapters.
    chapters->answer = AIChapterPlan{};
    doc.writeChaptersWithAI();
    rig.settle();
    EXPECT_EQ(rig.dialogs->questions.size(), 2u);
    EXPECT_EQ(doc.project().publishing.title, "A title");
    EXPECT_EQ(doc.notice(), "Wrote " + std::to_string(doc.project().chapters.size()) +
                                " chapters, a title and a summary. Undo with Ctrl+Z.");

    chapters->failWith = "The AI service couldn't be reached.";
    doc.writeChaptersWithAI();
    rig.settle();
    EXPECT_EQ(doc.notice(), "The AI service couldn't be reached.");
    EXPECT_EQ(doc.chapterStatus(), std::nullopt);
}

// With no service set up nothing could be sent: no question, no request, and the notice says
// where to add the address.
TEST_F(Publishing, WritingChaptersWithoutAServiceSaysWhereToSetOneUp) {
    auto chapters = std::make_shared<FakeChapters>();
    chapters->isReady = false;
    rig.analyses.chapters = chapters;
    auto& doc = open();
    rig.dialogs->askAnswer = 0;
    doc.writeChaptersWithAI();
    rig.settle();
    EXPECT_TRUE(rig.dialogs->questions.empty());
    EXPECT_EQ(chapters->requests, 0);
    EXPECT_EQ(doc.chapterStatus(), std::nullopt);
    EXPECT_EQ(doc.notice(), std::string(AIProtocol::notSetUpText));
}

// The chapter writer is made for each document from that document's recording.
TEST_F(Publishing, TheChapterWriterIsMadeFromTheOpenedRecording) {
    auto chapters = std::make_shared<FakeChapters>();
    std::shared_ptr<const RecordingAssets> given;
    rig.analyses.makeChapters = [&](std::shared_ptr<const RecordingAssets> assets) -> std::shared_ptr<ChapterWriter> {
        given = assets;
        return chapters;
    };
    auto& doc = open();
    EXPECT_EQ(given, doc.sharedAssets());
    rig.dialogs->askAnswer = 0;
    chapters->answer.chapters = {{0, "Start"}, {12, "Middle"}};
    doc.writeChaptersWithAI();
    rig.settle();
    EXPECT_EQ(chapters->requests, 1);
    EXPECT_EQ(doc.project().chapters.size(), 2u);
}

TEST_F(Publishing, AChapterAddedWhereOneStartsComesSecond) {
    auto& doc = open();
    rig.preview->currentTime = 7;
    doc.addChapterAtPlayhead();
    doc.edit("Rename", std::nullopt, [](Project& p) { p.chapters[0].title = "First"; });
    doc.addChapterAtPlayhead();
    ASSERT_EQ(doc.project().chapters.size(), 2u);
    EXPECT_EQ(doc.project().chapters[0].title, "First");
    EXPECT_EQ(doc.project().chapters[1].title, "New chapter");
    EXPECT_EQ(doc.project().chapters[1].start, 7);
    EXPECT_EQ(doc.undoManager().undoActionName(), "Add Chapter");
}

TEST_F(Publishing, CopyingThePublishingText) {
    auto& doc = open();
    doc.edit("Title", std::nullopt, [](Project& p) { p.publishing.title = "How to"; });
    doc.copyPublishingText();
    ASSERT_EQ(rig.desktop->texts.size(), 1u);
    EXPECT_EQ(rig.desktop->texts[0].rfind("How to", 0), 0u);
    EXPECT_EQ(doc.notice(), "Copied the title, summary and chapters.");
}

TEST_F(Publishing, TheThumbnailComesFromItsTimeOrThePlayhead) {
    auto& doc = open();
    rig.dialogs->saveAnswer = folder.path() / "thumb.png";
    rig.preview->currentTime = 3;
    struct Case {
        std::optional<double> thumbnailTime;
        double expected;
    };
    doc.tighten({{10, 20}}, TightenMode::cut());
    for (const Case c : {Case{std::nullopt, 3}, Case{25, 15}, Case{15, 3}}) {
        doc.edit("Thumb", std::nullopt, [&](Project& p) { p.publishing.thumbnailTime = c.thumbnailTime; });
        rig.preview->snapshotTimes.clear();
        doc.exportThumbnail();
        ASSERT_EQ(rig.preview->snapshotTimes.size(), 1u);
        EXPECT_DOUBLE_EQ(rig.preview->snapshotTimes[0], c.expected);
    }
    EXPECT_EQ(rig.dialogs->proposedNames.back(), "Demo thumbnail.png");
    EXPECT_TRUE(QImage(QString::fromStdString((folder.path() / "thumb.png").string())).width() > 0);
}

class FakeKits : public BrandKitSink {
public:
    std::vector<std::string> names;
    void add(const std::string& name, const BrandSettings&) override { names.push_back(name); }
};

TEST_F(Publishing, BrandKits) {
    auto kits = std::make_shared<FakeKits>();
    rig.brandKits = kits;
    auto& doc = open();
    for (const char* typed : {"  Acme\t", "   ", ""}) {
        rig.dialogs->textAnswer = std::string(typed);
        doc.saveBrandKit();
    }
    rig.dialogs->textAnswer.reset();
    doc.saveBrandKit();
    EXPECT_EQ(kits->names, (std::vector<std::string>{"Acme", "Brand", "Brand"}));
    EXPECT_EQ(doc.notice(), "Saved brand kit.");

    BrandSettings brand = doc.project().brand;
    brand.lowerThirdEnabled = !brand.lowerThirdEnabled;
    doc.applyBrandKit("Acme", brand);
    EXPECT_EQ(doc.project().brand, brand);
    EXPECT_EQ(doc.undoManager().undoActionName(), "Apply Brand \u201CAcme\u201D");
}

}  // namespace
}  // namespace qm
