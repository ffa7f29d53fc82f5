// The texts and edits of the tighten, redact, crop and transcript sheets.
#include <gtest/gtest.h>

#include "editor/sheet_actions.hpp"
#include "editor_fixture.hpp"
#include "core/editing/dead_time.hpp"
#include "core/motion/timeline_mapper.hpp"

namespace qm {
namespace {

using namespace qm::testing;

TEST(SheetTexts, TightenSummaryAndSavedTime) {
    EXPECT_EQ(TightenTexts::summary({}), "No dead time found.");
    EXPECT_EQ(TightenTexts::summary({{10, 12}}), "1 quiet stretch, 0:02 in all");
    // Three pauses holding 72.4 s.
    EXPECT_EQ(TightenTexts::summary({{10, 30}, {40, 70.4}, {80, 102}}), "3 quiet stretches, 1:12 in all");
    EXPECT_DOUBLE_EQ(TightenTexts::saved(32, false, 16), 30);  // 15/16
    EXPECT_DOUBLE_EQ(TightenTexts::saved(32, false, 2), 16);
    EXPECT_DOUBLE_EQ(TightenTexts::saved(32, true, 16), 32);
    EXPECT_EQ(TightenTexts::beforeAfter(90, 72), "1:30 \u2192 1:12");
    EXPECT_EQ(TightenTexts::buttonLabel(true, 3), "Cut 3");
    EXPECT_EQ(TightenTexts::buttonLabel(false, 0), "Speed up");
    EXPECT_EQ(TightenTexts::buttonLabel(true, 0), "Cut");
}

TEST(SheetTexts, RedactResultsProgressAndCropReadout) {
    EXPECT_EQ(RedactTexts::result(-1), "The scan didn't finish.");
    EXPECT_EQ(RedactTexts::result(0), "Nothing found.");
    EXPECT_EQ(RedactTexts::result(1), "Covered 1 secret. They're on the Masks lane.");
    EXPECT_EQ(RedactTexts::result(2), "Covered 2 secrets. They're on the Masks lane.");
    EXPECT_EQ(RedactTexts::progress(0.42), "Reading the screen\u2026 42%");
    EXPECT_EQ(RedactTexts::progress(0.999), "Reading the screen\u2026 99%");
    EXPECT_EQ(RedactTexts::progress(1), "Reading the screen\u2026 100%");

    EXPECT_EQ(CropTexts::readout(2880, 1800, Rect2::unit), "2880 \u00d7 1800 px");
    EXPECT_EQ(CropTexts::readout(2880, 1800, Rect2{0, 0, 0.5, 1}), "1440 \u00d7 1800 px");
    EXPECT_EQ(CropTexts::readout(2880, 1800, Rect2{0, 0, 1439.6 / 2880, 1}), "1439 \u00d7 1800 px");
    EXPECT_EQ(CropTexts::readout(0, 0, Rect2{0, 0, 0.5, 0.5}), "0 \u00d7 0 px");
}

TranscriptWord word(const char* text, double start, double end) {
    TranscriptWord w;
    w.id = Uuid::random();
    w.text = text;
    w.start = start;
    w.end = end;
    w.confidence = 1;
    return w;
}

class TranscriptEditing : public ::testing::Test {
protected:
    void SetUp() override {
        PackageSpec spec;
        spec.duration = 30;
        Project project("Demo", 30);
        Transcript t;
        // "so" 1–1.5, gap 1.0 to "um" 2.5–3, gap 1.5 to "this" 4.5–5, then "works" 5.2–5.6.
        t.words = {word("So", 1, 1.5), word("um,", 2.5, 3), word("this", 4.5, 5), word("works", 5.2, 5.6)};
        project.transcript = t;
        spec.project = project;
        rig.open(writePackage(folder.path(), spec));
        rig.settle();
    }
    EditorDocument& doc() { return *rig.doc; }
    const std::vector<TranscriptWord>& words() { return doc().project().transcript->words; }

    EditorTempFolder folder;
    DocumentRig rig;
};

TEST_F(TranscriptEditing, OnlyAGapOverOneSecondIsShortened) {
    TranscriptActions::shortenPauses(doc());
    EXPECT_EQ(doc().notice(), "Shortened 1 pause.");
    EXPECT_EQ(doc().undoManager().undoActionName(), "Shorten Pauses");
    const TimelineMapper mapper = TimelineMapper(doc().project().clips);
    auto gap = [&](std::size_t i) { return *mapper.outputAtSource(words()[i + 1].start) - *mapper.outputAtSource(words()[i].end); };
    EXPECT_NEAR(gap(0), 1.0, 1e-9);  // exactly 1.0 s stays
    EXPECT_NEAR(gap(1), 0.4, 1e-9);  // 1.5 s becomes 0.4 s
    for (const auto& w : words()) EXPECT_FALSE(w.isDeleted);
    // Again: the pause is already short in the video, so nothing changes.
    const auto steps = doc().undoManager().undoCount();
    TranscriptActions::shortenPauses(doc());
    EXPECT_EQ(doc().undoManager().undoCount(), steps);
}

TEST_F(TranscriptEditing, FillersDeletingAndRestoringWords) {
    const double full = doc().project().outputDuration();
    TranscriptActions::removeFillers(doc());
    EXPECT_EQ(doc().notice(), "Removed 1 filler word.");
    EXPECT_TRUE(words()[1].isDeleted);
    EXPECT_EQ(doc().undoManager().undoActionName(), "Remove Filler Words");
    TranscriptActions::removeFillers(doc());
    EXPECT_EQ(doc().notice(), "No filler words found.");
    doc().undo();

    // Deleting words cuts their footage in one step; undo brings it back.
    const auto steps = doc().undoManager().undoCount();
    TranscriptActions::deleteWords(doc(), {words()[2].id, Uuid::random()});
    EXPECT_EQ(doc().undoManager().undoCount(), steps + 1);
    EXPECT_EQ(doc().undoManager().undoActionName(), "Delete Words");
    EXPECT_TRUE(words()[2].isDeleted);
    EXPECT_LT(doc().project().outputDuration(), full - 0.49);
    EXPECT_EQ(TimelineMapper(doc().project().clips).outputAtSource(4.7), std::nullopt);

    // Restoring clears the strike-through but keeps the cut.
    const double cut = doc().project().outputDuration();
    TranscriptActions::restoreWords(doc());
    EXPECT_FALSE(words()[2].isDeleted);
    EXPECT_DOUBLE_EQ(doc().project().outputDuration(), cut);
    EXPECT_EQ(doc().undoManager().undoActionName(), "Restore Words");
    doc().undo();
    doc().undo();
    EXPECT_DOUBLE_EQ(doc().project().outputDuration(), full);
    EXPECT_FALSE(words()[2].isDeleted);

    // A correction is stored as typed; the same text makes no step.
    const auto before = doc().undoManager().undoCount();
    TranscriptActions::saveWordText(doc(), words()[3].id, "work");
    EXPECT_EQ(words()[3].text, "work");
    TranscriptActions::saveWordText(doc(), words()[3].id, "work");
    EXPECT_EQ(doc().undoManager().undoCount(), before + 1);
    TranscriptActions::saveWordText(doc(), words()[3].id, "");
    EXPECT_EQ(words()[3].text, "");
}

TEST_F(TranscriptEditing, CropAndTightenThroughTheDocument) {
    CropTexts::apply(doc(), Rect2::unit);
    EXPECT_FALSE(doc().undoManager().canUndo());  // already the whole frame
    CropTexts::apply(doc(), Rect2{0.1, 0.1, 0.5, 0.5});
    EXPECT_EQ(doc().undoManager().undoActionName(), "Crop");
    EXPECT_EQ(doc().project().look.crop, (Rect2{0.1, 0.1, 0.5, 0.5}));

    // Speed 16 saves 15/16 of a stretch.
    const double before = doc().project().outputDuration();
    doc().tighten({{10, 26}}, TightenMode::speedUp(16));
    EXPECT_NEAR(before - doc().project().outputDuration(), 15, 1e-9);
}

}  // namespace
}  // namespace qm
