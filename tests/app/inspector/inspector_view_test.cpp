// The inspector column over the sample project: the rail switches pages, the controls write
// through the document and follow it, and every page is saved as a picture to look at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStyleFactory>
#include <QToolButton>

#include "app/inspector/inspector_view.hpp"
#include "editor/editor_document.hpp"
#include "editor/editor_fixture.hpp"
#include "editor/qt_editor_services.hpp"
#include "editor/still_preview.hpp"
#include "generated/sample_project.hpp"

using namespace qm;
using namespace qm::testing;

namespace {

std::filesystem::path outputFolder() {
    const auto out = std::filesystem::path(QApplication::applicationDirPath().toStdString()).parent_path() /
                     "test-output" / "inspector";
    std::filesystem::create_directories(out);
    return out;
}

QSlider* sliderTitled(QWidget* root, const QString& title) {
    for (QLabel* label : root->findChildren<QLabel*>())
        if (label->text() == title && label->isVisibleTo(root))
            if (auto* s = label->parentWidget()->findChild<QSlider*>()) return s;
    return nullptr;
}

struct SampleInspector {
    EditorTempFolder folder;
    std::shared_ptr<EditorDocument> doc;
    std::unique_ptr<InspectorView> view;
    SampleInspector() {
        QApplication::setStyle(QStyleFactory::create("Fusion"));
        DemoProjectOptions options;
        options.duration = 3.0;
        options.width = 320;
        options.height = 200;
        options.fps = 10;
        const ProjectPackage package = DemoProjectFactory::create(folder.path() / "Sample.qmproj", options);
        auto env = qtEditorEnvironment(std::make_shared<MemoryEditorSettings>());
        env.makePreview = [](std::shared_ptr<const RecordingAssets> assets) {
            return std::make_unique<StillPreview>(assets);
        };
        doc = EditorDocument::open(package, env);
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
        EXPECT_EQ(s.doc->inspectorTab, info.tab);
        EXPECT_TRUE(button->isChecked());
        bool titled = false;
        for (QLabel* l : s.view->findChildren<QLabel*>())
            titled |= l->text() == QString::fromStdString(info.title);
        EXPECT_TRUE(titled) << info.title;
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
    emit hex->textEdited(hex->text());
    EXPECT_EQ(s.doc->project().look.background.color.hexString(), "#1A2B3C");
    s.view->grab().save(QString::fromStdString((outputFolder() / "inspector-background-color.png").string()));

    // An item selection unhighlights the rail; clicking the current tab brings its page back.
    s.doc->setSelection(Selection::clip(s.doc->project().clips.front().id));
    EXPECT_FALSE(s.tabButton("Frame")->isChecked());
    s.tabButton("Frame")->click();
    EXPECT_EQ(s.doc->selection.kind, Selection::Kind::none);
    EXPECT_TRUE(s.tabButton("Frame")->isChecked());
}

TEST(InspectorView, TheMusicMenuStoresTheTracksIdAndTheTypingCountReads) {
    SampleInspector s;
    s.tabButton("Audio")->click();
    QComboBox* menu = s.view->findChild<QComboBox*>();
    ASSERT_NE(menu, nullptr);
    const int calm = menu->findText("Calm Pad");
    ASSERT_GE(calm, 0);
    menu->setCurrentIndex(calm);
    emit menu->activated(calm);
    EXPECT_EQ(s.doc->project().audio.musicBuiltinID, "calm");
    EXPECT_EQ(s.doc->undoManager().undoActionName(), "Background Music");
    EXPECT_EQ(menu->currentText(), "Calm Pad");
    s.view->grab().save(QString::fromStdString((outputFolder() / "inspector-audio-music.png").string()));

    EXPECT_EQ(typingSectionSubtitle(1), "1 typing section found. Speed them up so viewers don't wait.");
    EXPECT_EQ(typingSectionSubtitle(3), "3 typing sections found. Speed them up so viewers don't wait.");
}
