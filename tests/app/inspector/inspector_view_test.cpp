// The inspector column over the sample project: the rail switches pages, the controls write
// through the document and follow it, and every page is saved as a picture to look at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QTimer>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStyleFactory>
#include <QThreadPool>
#include <QToolButton>

#include "app/inspector/inspector_view.hpp"
#include "app/look/theme.hpp"
#include "editor/editor_document.hpp"
#include "editor/editor_fixture.hpp"
#include "editor/qt_editor_services.hpp"
#include "editor/still_preview.hpp"
#include "generated/sample_project.hpp"
#include "support/sample_document.hpp"

using namespace qm;
using namespace qm::testing;

namespace {

using test::sliderTitled;

std::filesystem::path outputFolder() { return test::testOutputFolder("inspector"); }

struct SampleInspector {
    EditorTempFolder folder;
    std::shared_ptr<EditorDocument> doc;
    std::unique_ptr<InspectorView> view;
    SampleInspector() {
        doc = test::openSampleDocument(folder.path(), 3.0);
        view = std::make_unique<InspectorView>(doc);
        view->resize(66 + 319, 900);
        view->show();
        QApplication::processEvents();
    }
    QToolButton* tabButton(const std::string& shortLabel) {
        for (auto* b : view->findChildren<QToolButton*>())
            if (b->text() == QString::fromStdString(shortLabel)) return b;
        return nullptr;
    }
};

}  // namespace

TEST(InspectorView, EveryPageOfTheSampleProjectIsSavedAsAPicture) {
    SampleInspector s;
    for (const TabInfo& info : inspectorTabs()) {
        QToolButton* button = s.tabButton(info.shortLabel);
        ASSERT_NE(button, nullptr) << info.shortLabel;
        button->click();
        QApplication::processEvents();
        EXPECT_EQ(s.doc->inspectorTab(), info.tab);
        EXPECT_TRUE(button->isChecked());
        bool titled = false;
        for (QLabel* l : s.view->findChildren<QLabel*>())
            titled |= l->text() == QString::fromStdString(info.title);
        EXPECT_TRUE(titled) << info.title;
        // Wallpaper previews are drawn on workers; let them arrive before the picture.
        QThreadPool::globalInstance()->waitForDone(5000);
        QApplication::processEvents();
        const QImage picture = s.view->grab().toImage();
        EXPECT_TRUE(picture.save(
            QString::fromStdString((outputFolder() / ("inspector-" + std::string(toString(info.tab)) + ".png")).string())));
    }
}

TEST(InspectorView, ControlsWriteThroughTheDocumentAndFollowUndo) {
    SampleInspector s;
    s.tabButton("Frame")->click();
    QSlider* padding = sliderTitled(s.view.get(), "Padding");
    ASSERT_NE(padding, nullptr);
    padding->setValue(1000);  // the right end
    EXPECT_DOUBLE_EQ(s.doc->project().look.padding, 0.4);
    bool shows100 = false;
    for (QLabel* l : s.view->findChildren<QLabel*>()) shows100 |= l->text() == "100%";
    EXPECT_TRUE(shows100);
    s.doc->undo();
    EXPECT_EQ(padding->value(), SliderScale({0, 0.4, 1000}).toTick(s.doc->project().look.padding));

    // The shadow switch hides its sliders in place.
    QSlider* opacity = sliderTitled(s.view.get(), "Opacity");
    ASSERT_NE(opacity, nullptr);
    QCheckBox* shadow = nullptr;
    for (auto* c : s.view->findChildren<QCheckBox*>())
        if (c->isChecked()) shadow = c;
    ASSERT_NE(shadow, nullptr);
    shadow->click();
    EXPECT_FALSE(s.doc->project().look.shadow.enabled);
    EXPECT_FALSE(opacity->isVisibleTo(s.view.get()));

    // Choosing "Color" shows the hex field, which sets the colour.
    for (auto* b : s.view->findChildren<QPushButton*>())
        if (b->text() == "Color") b->click();
    QLineEdit* hex = s.view->findChild<QLineEdit*>();
    ASSERT_NE(hex, nullptr);
    EXPECT_TRUE(hex->isVisibleTo(s.view.get()));
    hex->setText("#1a2b3c");
    Q_EMIT hex->textEdited(hex->text());
    EXPECT_EQ(s.doc->project().look.background.color.hexString(), "#1A2B3C");
    s.view->grab().save(QString::fromStdString((outputFolder() / "inspector-background-color.png").string()));

    // An item selection unhighlights the rail; clicking the current tab brings its page back.
    s.doc->setSelection(Selection::clip(s.doc->project().clips.front().id));
    EXPECT_FALSE(s.tabButton("Frame")->isChecked());
    s.tabButton("Frame")->click();
    EXPECT_EQ(s.doc->selection().kind, Selection::Kind::none);
    EXPECT_TRUE(s.tabButton("Frame")->isChecked());
}

TEST(InspectorView, TheColourDialogShowsEachPickAndCancelPutsTheColourBack) {
    SampleInspector s;
    s.tabButton("Frame")->click();
    for (auto* b : s.view->findChildren<QPushButton*>())
        if (b->text() == "Color") b->click();
    QPushButton* swatch = nullptr;
    for (auto* b : s.view->findChildren<QPushButton*>("swatch"))
        if (b->isVisibleTo(s.view.get())) swatch = b;
    ASSERT_NE(swatch, nullptr);
    const RGBA before = s.doc->project().look.background.color;
    const std::size_t steps = s.doc->undoManager().undoCount();
    struct Case {
        const char* name;
        bool accept;
    };
    for (const Case c : {Case{"Cancel", false}, Case{"OK", true}}) {
        std::optional<RGBA> whilePicking;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->setCurrentColor(QColor(0, 84, 255));
            dialog->setCurrentColor(QColor(10, 200, 40));
            whilePicking = s.doc->project().look.background.color;
            c.accept ? dialog->accept() : dialog->reject();
        });
        swatch->click();
        ASSERT_TRUE(whilePicking) << c.name;
        EXPECT_EQ(whilePicking->hexString(), "#0AC828") << c.name << ": a pick shows at once";
        if (c.accept) {
            EXPECT_EQ(s.doc->project().look.background.color.hexString(), "#0AC828");
            EXPECT_EQ(s.doc->undoManager().undoCount(), steps + 1) << "the picks are one step";
            s.doc->undo();
            EXPECT_EQ(s.doc->project().look.background.color, before);
        } else {
            EXPECT_EQ(s.doc->project().look.background.color, before) << "Cancel puts the colour back";
            EXPECT_EQ(s.doc->undoManager().undoCount(), steps) << "and leaves no step";
        }
    }
}

TEST(InspectorView, TheMusicMenuStoresTheTracksIdAndTheTypingCountReads) {
    SampleInspector s;
    s.tabButton("Audio")->click();
    QComboBox* menu = s.view->findChild<QComboBox*>();
    ASSERT_NE(menu, nullptr);
    const int calm = menu->findText("Calm Pad");
    ASSERT_GE(calm, 0);
    menu->setCurrentIndex(calm);
    Q_EMIT menu->activated(calm);
    EXPECT_EQ(s.doc->project().audio.musicBuiltinID, "calm");
    EXPECT_EQ(s.doc->undoManager().undoActionName(), "Background Music");
    EXPECT_EQ(menu->currentText(), "Calm Pad");
    s.view->grab().save(QString::fromStdString((outputFolder() / "inspector-audio-music.png").string()));

    EXPECT_EQ(typingSectionSubtitle(1), "1 typing section found. Speed them up so viewers don't wait.");
    EXPECT_EQ(typingSectionSubtitle(3), "3 typing sections found. Speed them up so viewers don't wait.");
}

namespace {

QPushButton* buttonTitled(QWidget* root, const QString& text) {
    for (auto* b : root->findChildren<QPushButton*>())
        if (b->text() == text && b->isVisibleTo(root)) return b;
    return nullptr;
}

void savePage(SampleInspector& s, const std::string& name) {
    QApplication::processEvents();
    // The whole page, also what lies below the card's fold.
    QWidget* page = s.view->findChild<QWidget*>("page");
    ASSERT_NE(page, nullptr);
    page->adjustSize();
    QImage picture(page->size() + QSize(0, 0), QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(30, 31, 36));
    page->render(&picture);
    EXPECT_TRUE(picture.save(QString::fromStdString((outputFolder() / ("inspector-" + name + ".png")).string())));
}

}  // namespace

TEST(InspectorView, PanelsInTheirFullerStatesAreSavedAndTheirRowsAct) {
    SampleInspector s;
    EditorDocument& doc = *s.doc;
    doc.edit("Setup", std::nullopt, [](Project& p) {
        Transcript t;
        t.engine = "pocketsphinx";
        t.words = {TranscriptWord{Uuid::random(), "Hello", 0.5, 0.9, 1, false}};
        p.transcript = t;
        p.chapters = {Chapter{Uuid::random(), 0, "Welcome"}, Chapter{Uuid::random(), 1.5, "The settings"}};
        p.publishing.title = "Weekly report";
        p.brand.watermarkEnabled = true;
        p.brand.introEnabled = true;
        p.brand.outroEnabled = true;
        p.brand.lowerThirdEnabled = true;
        p.look.cursor.clickSoundID = "tap";
    });

    // Background: a gradient preset highlights and makes one "Gradient" step.
    s.tabButton("Frame")->click();
    buttonTitled(s.view.get(), "Gradient")->click();
    QApplication::processEvents();
    const auto steps = doc.undoManager().undoCount();
    std::vector<QPushButton*> tiles;
    for (auto* b : s.view->findChildren<QPushButton*>())
        if (b->text().isEmpty() && b->height() == 46 && b->isVisibleTo(s.view.get())) tiles.push_back(b);
    ASSERT_EQ(tiles.size(), 8u);
    tiles[2]->click();
    EXPECT_EQ(doc.project().look.background.gradient, gradientPresets()[2]);
    EXPECT_EQ(doc.undoManager().undoCount(), steps + 1);
    EXPECT_EQ(doc.undoManager().undoActionName(), "Gradient");
    savePage(s, "background-gradient");

    // Cursor: the disclosure opens the four advanced switches.
    s.tabButton("Cursor")->click();
    QPushButton* advanced = buttonTitled(s.view.get(), QStringLiteral("Advanced"));
    ASSERT_NE(advanced, nullptr);
    bool rotateShown = false;
    auto rotateVisible = [&] {
        for (QLabel* l : s.view->findChildren<QLabel*>())
            if (l->text() == "Rotate cursor while moving") return l->isVisibleTo(s.view.get());
        return false;
    };
    EXPECT_FALSE(rotateVisible());
    advanced->click();
    rotateShown = rotateVisible();
    EXPECT_TRUE(rotateShown);
    savePage(s, "cursor-advanced");

    // Camera: tapping the current corner records nothing, another corner one step.
    s.tabButton("Camera")->click();
    QApplication::processEvents();
    std::vector<QPushButton*> corners;
    for (auto* b : s.view->findChildren<QPushButton*>())
        if (b->height() == 40 && b->text().isEmpty()) corners.push_back(b);
    ASSERT_EQ(corners.size(), 4u);
    const auto before = doc.undoManager().undoCount();
    corners[3]->click();  // bottom right, the default
    EXPECT_EQ(doc.undoManager().undoCount(), before);
    corners[0]->click();
    EXPECT_EQ(doc.project().look.camera.position, CameraCorner::topLeft);
    EXPECT_EQ(doc.undoManager().undoActionName(), "Camera Position");

    // Captions with a transcript: the caption section and the transcript buttons.
    s.tabButton("Captions")->click();
    EXPECT_NE(buttonTitled(s.view.get(), "Generate again"), nullptr);
    EXPECT_NE(buttonTitled(s.view.get(), "Export SRT…"), nullptr);
    QComboBox* language = s.view->findChild<QComboBox*>();
    ASSERT_NE(language, nullptr);
    const int french = language->findData("fr-FR");
    ASSERT_GE(french, 0);
    Q_EMIT language->activated(french);
    EXPECT_EQ(doc.project().captions.languageCode, "fr-FR");
    Q_EMIT language->activated(0);
    EXPECT_FALSE(doc.project().captions.languageCode.has_value());
    savePage(s, "captions-transcript");
    // A transcript that heard nothing says so, with nothing to edit or export.
    doc.edit("No Words", std::nullopt, [](Project& p) { p.transcript->words.clear(); });
    QApplication::processEvents();
    EXPECT_NE(buttonTitled(s.view.get(), "Generate again"), nullptr);
    EXPECT_EQ(buttonTitled(s.view.get(), "Export SRT…"), nullptr);
    EXPECT_EQ(buttonTitled(s.view.get(), "Edit transcript…"), nullptr);
    bool noSpeechShown = false;
    for (auto* l : s.view->findChildren<QLabel*>())
        noSpeechShown |= l->text() == "No speech was found in the microphone track." && l->isVisibleTo(s.view.get());
    EXPECT_TRUE(noSpeechShown);
    savePage(s, "captions-no-speech");
    doc.undo();

    s.tabButton("Audio")->click();
    savePage(s, "audio");
    s.tabButton("Motion")->click();
    buttonTitled(s.view.get(), QStringLiteral("Advanced"))->click();
    savePage(s, "animation-advanced");

    // Brand: every card on; without a kit store the menu says there are no kits.
    s.tabButton("Brand")->click();
    savePage(s, "brand-full");

    // Publish: chapter rows, renaming one coalesces per chapter, removing one is a step.
    s.tabButton("Publish")->click();
    std::vector<QLineEdit*> titles;
    for (auto* e : s.view->findChildren<QLineEdit*>())
        if (e->objectName() == "chapterTitle") titles.push_back(e);
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_EQ(titles[1]->text(), "The settings");
    const auto renameFrom = doc.undoManager().undoCount();
    for (const char* text : {"A", "Ab", "Abc"}) {
        titles[0]->setText(text);
        Q_EMIT titles[0]->textEdited(text);
    }
    EXPECT_EQ(doc.project().chapters[0].title, "Abc");
    EXPECT_EQ(doc.undoManager().undoCount(), renameFrom + 1);
    titles[1]->setText("X");
    Q_EMIT titles[1]->textEdited("X");
    EXPECT_EQ(doc.undoManager().undoCount(), renameFrom + 2);
    EXPECT_EQ(doc.undoManager().undoActionName(), "Chapter Title");
    savePage(s, "publish-chapters");
    for (auto* b : s.view->findChildren<QPushButton*>())
        if (b->objectName() == "chapterRemove") {
            b->click();
            break;
        }
    EXPECT_EQ(doc.project().chapters.size(), 1u);
    EXPECT_EQ(doc.undoManager().undoActionName(), "Remove Chapter");
}

// A recording without a camera, keystrokes or microphone: those pages say so on a note card
// drawn in the sections' colour (not the page's), with the icon set's info symbol.
TEST(InspectorView, NotesForWhatWasNotRecordedSitOnTheirOwnCard) {
    EditorTempFolder folder;
    auto doc = test::openSampleDocument(folder.path(), 2, [](DemoProjectOptions& options) {
        options.includeCamera = false;
        options.includeKeystrokes = false;
        options.includeMic = false;
    });
    InspectorView view(doc);
    view.resize(66 + 319, 900);
    view.show();
    for (InspectorTab tab : {InspectorTab::camera, InspectorTab::keystrokes, InspectorTab::captions}) {
        doc->setInspectorTab(tab);
        QApplication::processEvents();
        QWidget* note = nullptr;
        for (auto* w : view.findChildren<QWidget*>("note"))
            if (w->isVisibleTo(&view)) note = w;
        ASSERT_NE(note, nullptr) << static_cast<int>(tab);
        const QImage picture = view.grab().toImage();
        picture.save(QString::fromStdString(
            (outputFolder() / ("inspector-note-" + std::to_string(static_cast<int>(tab)) + ".png")).string()));
        // Inside the card, right of its text, where only the card's own fill is drawn.
        const QPoint inside = note->mapTo(&view, QPoint(note->width() - 4, note->height() / 2));
        const QColor card = picture.pixelColor(inside * picture.devicePixelRatio());
        EXPECT_NEAR(card.red(), Theme::elevated.red(), 3) << static_cast<int>(tab);
        EXPECT_NEAR(card.green(), Theme::elevated.green(), 3) << static_cast<int>(tab);
        EXPECT_NEAR(card.blue(), Theme::elevated.blue(), 3) << static_cast<int>(tab);
    }
}

// An imported background or logo with a long file name is cut to the room the card has: no
// control of the page is pushed past the card's right edge.
TEST(InspectorView, ALongImageFileNameKeepsThePageInsideTheCard) {
    SampleInspector s;
    const std::string name = "derived/background-" + std::string(120, 'w') + ".jpeg";
    s.doc->edit("Image", std::nullopt, [&](Project& p) {
        p.look.background.kind = BackgroundKind::image;
        p.look.background.imagePath = name;
        p.brand.watermarkEnabled = true;
        p.brand.watermarkPath = name;
    });
    for (const char* tab : {"Frame", "Brand"}) {
        SCOPED_TRACE(tab);
        s.tabButton(tab)->click();
        QApplication::processEvents();
        bool shown = false;
        for (QWidget* w : s.view->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(s.view.get()) || (!qobject_cast<QLabel*>(w) && !qobject_cast<QPushButton*>(w))) continue;
            if (auto* label = qobject_cast<QLabel*>(w); label && label->toolTip().endsWith("www.jpeg")) {
                shown = true;
                EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width())
                    << "the name is cut to the room it has";
            }
            const int right = w->mapTo(s.view.get(), QPoint(w->width(), 0)).x();
            EXPECT_LE(right, s.view->width()) << w->metaObject()->className() << " \"" << qPrintable(w->property("text").toString())
                                              << "\"";
        }
        EXPECT_TRUE(shown);
        savePage(s, std::string("long-file-name-") + tab);
    }
}
