// The tighten, redact, crop and transcript sheets over the sample project: what each shows,
// what its buttons change in the document, and a picture of each to look at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyleFactory>

#include "support/wait.hpp"
#include "app/inspector/frame_aim_view.hpp"
#include "app/sheets/crop_sheet.hpp"
#include "app/sheets/redact_sheet.hpp"
#include "app/sheets/tighten_sheet.hpp"
#include "app/sheets/transcript_sheet.hpp"
#include "editor/editor_document.hpp"
#include "editor/editor_fixture.hpp"
#include "editor/qt_editor_services.hpp"
#include "editor/sheet_actions.hpp"
#include "editor/still_preview.hpp"
#include "generated/sample_project.hpp"
#include "support/layout_faults.hpp"
#include "support/sample_document.hpp"

using namespace qm;
using namespace qm::testing;

namespace {

using test::buttonNamed;

std::filesystem::path outputFolder() { return test::testOutputFolder("sheets"); }

using qm::test::waitFor;

bool showsText(QWidget* root, const QString& text) {
    for (QLabel* l : root->findChildren<QLabel*>())
        if (l->text().contains(text) && l->isVisibleTo(root)) return true;
    return false;
}

void save(QWidget* sheet, const std::string& name) {
    sheet->adjustSize();
    for (int i = 0; i < 3; ++i) QApplication::processEvents();  // labels polished, layouts settled
    EXPECT_TRUE(sheet->grab().save(QString::fromStdString((outputFolder() / (name + ".png")).string())));
    for (const std::string& fault : test::layoutFaults(sheet)) ADD_FAILURE() << name << ": " << fault;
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

struct Sample {
    EditorTempFolder folder;
    std::shared_ptr<EditorDocument> doc;
    QWidget parent;
    Sample() {
        doc = test::openSampleDocument(folder.path(), 8.0);
    }
};

}  // namespace

TEST(FeatureSheets, TightenAnalysesTheScreenThenCutsWhatItFound) {
    Sample s;
    TightenSheet sheet(*s.doc, nullptr);
    sheet.show();
    ASSERT_TRUE(waitFor([&] { return sheet.isLoaded(); }));
    // Stretches the sample leaves idle at the loosest threshold.
    sheet.minimum = 0.8;
    sheet.keep = 0;
    sheet.refresh();
    const auto pauses = sheet.pauses();
    const QString expected = QString::fromStdString(pauses.empty() ? "No dead time found." : "quiet stretch");
    EXPECT_TRUE(showsText(&sheet, expected));
    EXPECT_NE(buttonNamed(&sheet, QString::fromStdString(TightenTexts::buttonLabel(false, pauses.size()))), nullptr);
    save(&sheet, "tighten");

    sheet.cut = true;
    sheet.refresh();
    QPushButton* cut = buttonNamed(&sheet, QString::fromStdString(TightenTexts::buttonLabel(true, pauses.size())));
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->isEnabled(), !pauses.empty());
    save(&sheet, "tighten-cut");
    if (!pauses.empty()) {
        const double before = s.doc->project().outputDuration();
        cut->click();
        EXPECT_EQ(s.doc->undoManager().undoActionName(), "Cut Dead Time");
        EXPECT_LT(s.doc->project().outputDuration(), before);
        EXPECT_EQ(sheet.result(), QDialog::Accepted);
    }
}

TEST(FeatureSheets, RedactShowsItsChoicesProgressAndResult) {
    Sample s;
    RedactSheet sheet(*s.doc, nullptr);
    sheet.show();
    QPushButton* scan = buttonNamed(&sheet, "Scan");
    ASSERT_NE(scan, nullptr);
    EXPECT_TRUE(scan->isEnabled());
    save(&sheet, "redact");
    sheet.kinds.clear();
    sheet.refresh();
    EXPECT_FALSE(scan->isEnabled());
    sheet.kinds.insert(SensitiveKind::email);
    sheet.refresh();
    EXPECT_TRUE(scan->isEnabled());

    sheet.found = 1;
    sheet.refresh();
    EXPECT_TRUE(showsText(&sheet, "Covered 1 secret. They're on the Masks lane."));
    EXPECT_NE(buttonNamed(&sheet, "Remove found masks"), nullptr);
    save(&sheet, "redact-result");
    sheet.found = 0;
    sheet.refresh();
    EXPECT_TRUE(showsText(&sheet, "Nothing found."));
    EXPECT_EQ(buttonNamed(&sheet, "Remove found masks"), nullptr);
    // The sheet keeps the choices' height; Done stands at its foot, where Scan was.
    QApplication::processEvents();
    QPushButton* done = buttonNamed(&sheet, "Done");
    ASSERT_NE(done, nullptr);
    EXPECT_GE(done->mapTo(&sheet, QPoint(0, done->height())).y(), sheet.height() - SheetFrame::sheetPadding - 8);
}

TEST(FeatureSheets, CropShowsTheKeptPixelsAndStoresTheRectangle) {
    Sample s;
    CropSheet sheet(*s.doc, nullptr);
    sheet.show();
    ASSERT_TRUE(waitFor([&] { return sheet.frameView()->hasImage(); }));
    EXPECT_EQ(sheet.readout(), QString::fromUtf8("320 \u00d7 200 px"));
    sheet.setRect(Rect2{0.1, 0.1, 159.6 / 320, 0.5});
    EXPECT_EQ(sheet.readout(), QString::fromUtf8("159 \u00d7 100 px"));
    EXPECT_TRUE(showsText(&sheet, QString::fromUtf8("159 \u00d7 100 px")));
    save(&sheet, "crop");
    // With 1:1 chosen, dragging the bottom-right corner keeps the kept pixels square.
    sheet.setAspectIndex(3);
    FrameAimView* view = sheet.frameView();
    const QRectF frame = view->frameRect();
    const Rect2 r = sheet.rect();
    const QPointF corner(frame.x() + (r.x + r.width) * frame.width(), frame.y() + (r.y + r.height) * frame.height());
    const QPointF to = corner + QPointF(40, 5);
    QMouseEvent press(QEvent::MouseButtonPress, corner, view->mapToGlobal(corner), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent move(QEvent::MouseMove, to, view->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, to, view->mapToGlobal(to), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view, &press);
    QApplication::sendEvent(view, &move);
    QApplication::sendEvent(view, &release);
    const Rect2 square = sheet.rect();
    EXPECT_GT(square.width, r.width);
    EXPECT_NEAR(square.width * 320, square.height * 200, 1.0);
    save(&sheet, "crop-square");

    buttonNamed(&sheet, "Done")->click();
    EXPECT_EQ(s.doc->undoManager().undoActionName(), "Crop");
    EXPECT_EQ(s.doc->project().look.crop, square);
    const Rect2 stored = square;

    // Reset and Cancel store nothing.
    CropSheet again(*s.doc, nullptr);
    EXPECT_EQ(again.rect(), s.doc->project().look.crop);
    again.reset();
    EXPECT_EQ(again.rect(), Rect2::unit);
    buttonNamed(&again, "Cancel")->click();
    EXPECT_EQ(s.doc->project().look.crop, stored);
}

TEST(FeatureSheets, TranscriptWordsAreSelectedDeletedAndCorrected) {
    Sample s;
    s.doc->edit("Transcript", std::nullopt, [](Project& p) {
        Transcript t;
        t.words = {word("So", 0.5, 0.8), word("um,", 1.0, 1.3), word("this", 1.5, 1.8), word("is", 1.9, 2.0),
                   word("the", 2.1, 2.3), word("new", 2.4, 2.7), word("dashboard.", 2.8, 3.4)};
        p.transcript = t;
    });
    TranscriptSheet sheet(*s.doc, nullptr);
    sheet.show();
    const auto words = s.doc->project().transcript->words;
    EXPECT_FALSE(buttonNamed(&sheet, "Delete selected words")->isEnabled());
    sheet.toggleWord(words[5].id);
    EXPECT_TRUE(buttonNamed(&sheet, "Delete selected words")->isEnabled());
    sheet.beginEditing(words[6].id);
    QLineEdit* field = sheet.findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), "dashboard.");
    save(&sheet, "transcript");
    field->setText("dashboards");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(field, &enter);
    EXPECT_TRUE(sheet.isVisible());  // Return in the field neither closes nor saves
    EXPECT_EQ(s.doc->project().transcript->words[6].text, "dashboard.");
    buttonNamed(&sheet, "Save")->click();
    EXPECT_EQ(s.doc->project().transcript->words[6].text, "dashboards");
    EXPECT_EQ(s.doc->undoManager().undoActionName(), "Edit Transcript");
    EXPECT_FALSE(sheet.editing());

    const double full = s.doc->project().outputDuration();
    buttonNamed(&sheet, "Delete selected words")->click();
    EXPECT_TRUE(sheet.selected().empty());
    EXPECT_LT(s.doc->project().outputDuration(), full);
    EXPECT_TRUE(s.doc->project().transcript->words[5].isDeleted);
    buttonNamed(&sheet, "Remove filler words")->click();
    EXPECT_EQ(s.doc->notice(), "Removed 1 filler word.");
    EXPECT_TRUE(showsText(&sheet, "Removed 1 filler word.")) << "the count shows in the sheet, over the notice";
    save(&sheet, "transcript-deleted");
    s.doc->undo();
    s.doc->undo();
    s.doc->undo();
    EXPECT_DOUBLE_EQ(s.doc->project().outputDuration(), full);
}

// Opening and closing the correction row, or a line of result, moves neither the sheet nor
// a single word: the next double-click lands on the word that was under the pointer.
TEST(FeatureSheets, TranscriptWordsHoldStillWhileAWordIsCorrected) {
    Sample s;
    s.doc->edit("Transcript", std::nullopt, [](Project& p) {
        Transcript t;
        for (int i = 0; i < 40; ++i) t.words.push_back(word(i % 3 ? "window," : "toll", 0.5 + i * 0.4, 0.8 + i * 0.4));
        p.transcript = t;
    });
    TranscriptSheet sheet(*s.doc, nullptr);
    sheet.show();
    QApplication::processEvents();
    const auto places = [&] {
        std::vector<QPoint> out;
        QScrollArea* grid = sheet.findChild<QScrollArea*>("wordGrid");
        for (QWidget* chip : grid->widget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            out.push_back(chip->mapTo(&sheet, QPoint(0, 0)));
        return std::make_pair(out, sheet.size());
    };
    const auto before = places();
    ASSERT_GT(before.first.size(), 20u);
    const auto words = s.doc->project().transcript->words;
    sheet.beginEditing(words[25].id);
    QApplication::processEvents();
    EXPECT_EQ(places(), before) << "the correction row opened";
    sheet.cancelEdit();
    QApplication::processEvents();
    EXPECT_EQ(places(), before) << "the correction row closed";
    buttonNamed(&sheet, "Remove filler words")->click();
    QApplication::processEvents();
    EXPECT_EQ(places(), before) << "a line of result";
}

// Before any transcript the sheet points to the Captions tab; after one that heard nothing it
// says so rather than asking for a transcript that was just made.
TEST(FeatureSheets, TranscriptWithoutWordsSaysWhetherItWasMade) {
    Sample s;
    TranscriptSheet sheet(*s.doc, nullptr);
    sheet.show();
    EXPECT_TRUE(showsText(&sheet, "No transcript yet."));
    s.doc->edit("Generate Transcript", std::nullopt, [](Project& p) { p.transcript = Transcript{}; });
    EXPECT_FALSE(showsText(&sheet, "No transcript yet."));
    EXPECT_TRUE(showsText(&sheet, "No speech was found in the microphone track."));
    save(&sheet, "transcript-no-speech");
}

namespace {

// Screen activity everywhere but three stretches holding 72.4 s.
class ThreeQuietStretches : public ScreenActivityFinder {
public:
    std::vector<TimeRange> activeRanges(const std::filesystem::path&, double, double, double, const ProgressFn&,
                                        const CancelFlag&) override {
        return {{0, 9.9}, {30, 39.9}, {70.4, 79.9}, {102, 120}};  // idle begins 0.1 s after
    }
};

}  // namespace

TEST(FeatureSheets, TightenCountsTheQuietStretchesAndSpeedsThemUp) {
    EditorTempFolder folder;
    DocumentRig rig;
    rig.analyses.screenActivity = std::make_shared<ThreeQuietStretches>();
    PackageSpec spec;
    spec.duration = 120;
    spec.mic = false;
    auto& doc = rig.open(writePackage(folder.path(), spec));
    rig.settle();
    TightenSheet sheet(doc, nullptr);
    sheet.show();
    EXPECT_FALSE(sheet.isLoaded());
    EXPECT_TRUE(showsText(&sheet, QString::fromUtf8("Looking for pauses\u2026")));
    save(&sheet, "tighten-looking");
    rig.settle();
    ASSERT_TRUE(sheet.isLoaded());
    sheet.keep = 0;
    sheet.refresh();
    EXPECT_TRUE(showsText(&sheet, "3 quiet stretches, 1:12 in all"));
    EXPECT_TRUE(showsText(&sheet, QString::fromUtf8("2:00 \u2192 0:59")));  // 6× saves 5/6 of 72.4 s
    save(&sheet, "tighten-found");

    sheet.speed = 16;
    sheet.refresh();
    QPushButton* apply = buttonNamed(&sheet, "Speed up 3");
    ASSERT_NE(apply, nullptr);
    apply->click();
    EXPECT_NEAR(120 - doc.project().outputDuration(), 72.4 * 15 / 16, 1e-6);
    EXPECT_EQ(doc.undoManager().undoActionName(), "Speed Up Dead Time");
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
}

TEST(FeatureSheets, RedactCannotScanWithoutAScreenAndWarnsAboutAnEarlierScan) {
    for (const bool screen : {false, true}) {
        EditorTempFolder folder;
        DocumentRig rig;
        PackageSpec spec;
        spec.screen = screen;
        Project project("Demo", 30);
        MaskSegment found;
        found.start = 2;
        found.end = 4;
        found.isAutoRedaction = screen;
        project.masks = {found};
        spec.project = project;
        auto& doc = rig.open(writePackage(folder.path(), spec));
        rig.settle();
        RedactSheet sheet(doc, nullptr);
        sheet.show();
        EXPECT_EQ(buttonNamed(&sheet, "Scan")->isEnabled(), screen);
        EXPECT_EQ(showsText(&sheet, "Masks from an earlier scan are replaced."), screen);
    }
}
