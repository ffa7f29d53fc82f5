// The segment editors in the inspector over the sample project: selecting a timeline item
// shows its editor, its controls edit the project and follow undo, and each editor is saved
// as a picture to look at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QPushButton>
#include <QSlider>
#include <QStyleFactory>
#include <QToolButton>

#include "support/wait.hpp"
#include "app/inspector/frame_aim_view.hpp"
#include "app/inspector/inspector_view.hpp"
#include "app/inspector/segment_editor_view.hpp"
#include "editor/editor_document.hpp"
#include "editor/editor_fixture.hpp"
#include "editor/inspector_callout.hpp"
#include "editor/qt_editor_services.hpp"
#include "editor/segment_editors.hpp"
#include "editor/still_preview.hpp"
#include "generated/sample_project.hpp"
#include "support/layout_faults.hpp"
#include "support/sample_document.hpp"

using namespace qm;
using namespace qm::testing;

namespace {

using test::buttonNamed;
using test::sliderTitled;

std::filesystem::path outputFolder() { return test::testOutputFolder("segment-editors"); }

using qm::test::waitFor;

// Presses at `from`, moves in `steps` even steps to `to` and releases there.
void drag(QWidget* view, QPointF from, QPointF to, int steps) {
    QMouseEvent press(QEvent::MouseButtonPress, from, view->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(view, &press);
    for (int i = 1; i <= steps; ++i) {
        const QPointF at = from + (to - from) * (double(i) / steps);
        QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &move);
    }
    QMouseEvent release(QEvent::MouseButtonRelease, to, view->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(view, &release);
}

// Where a unit point of the shown frame lies in the view.
QPointF onFrame(const FrameAimView* aim, Point2 p) {
    const QRectF frame = aim->frameRect();
    return frame.topLeft() + QPointF(p.x * frame.width(), p.y * frame.height());
}

bool showsText(QWidget* root, const QString& text) {
    for (QLabel* l : root->findChildren<QLabel*>())
        if (l->text() == text && l->isVisibleTo(root)) return true;
    return false;
}

struct SampleEditors {
    EditorTempFolder folder;
    std::shared_ptr<EditorDocument> doc;
    std::unique_ptr<InspectorView> view;
    SampleEditors() {
        doc = test::openSampleDocument(folder.path(), 8.0);
        view = std::make_unique<InspectorView>(doc);
        view->resize(66 + 319, 1000);
        view->show();
        QApplication::processEvents();
    }
    // The views carry no meta-object of their own, so they are found by their C++ type.
    SegmentEditorView* editor() const {
        for (QWidget* w : view->findChildren<QWidget*>())
            if (auto* e = dynamic_cast<SegmentEditorView*>(w)) return e;
        return nullptr;
    }
    void save(const std::string& name) {
        QApplication::processEvents();
        EXPECT_TRUE(view->grab().save(QString::fromStdString((outputFolder() / (name + ".png")).string())));
    }
};

}  // namespace

TEST(SegmentEditorView, TheClipEditorEditsTheSelectedClipAndClosesBackToThePanel) {
    SampleEditors s;
    const Uuid id = s.doc->project().clips.front().id;
    s.doc->setSelection(Selection::clip(id));
    ASSERT_NE(s.editor(), nullptr);
    EXPECT_TRUE(showsText(s.view.get(), "Clip"));
    EXPECT_TRUE(showsText(s.view.get(), "0:00.00 \u2013 0:08.00"));

    buttonNamed(s.view.get(), "2x")->click();
    EXPECT_DOUBLE_EQ(s.doc->project().clips.front().speed, 2);
    EXPECT_TRUE(buttonNamed(s.view.get(), "2x")->isChecked());
    EXPECT_TRUE(showsText(s.view.get(), "0:00.00 \u2013 0:04.00"));
    EXPECT_TRUE(showsText(s.view.get(), "2x"));  // the Custom slider's label
    EXPECT_FALSE(buttonNamed(s.view.get(), "Remove clip")->isEnabled());  // the only clip
    buttonNamed(s.view.get(), "Mute")->click();
    EXPECT_EQ(s.doc->project().clips.front().volume, 0);
    s.save("clip");

    s.doc->undo();
    s.doc->undo();
    EXPECT_TRUE(buttonNamed(s.view.get(), "1x")->isChecked());
    EXPECT_TRUE(buttonNamed(s.view.get(), "100%")->isChecked());

    s.view->findChild<QToolButton*>("backButton")->click();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(s.doc->selection().kind, Selection::Kind::none);
    EXPECT_EQ(s.editor(), nullptr);
    EXPECT_TRUE(showsText(s.view.get(), QString::fromStdString(tabInfo(s.doc->inspectorTab()).title)));  // the panel again
}

TEST(SegmentEditorView, ZoomAndLayoutEditorsFollowTheirSegment) {
    SampleEditors s;
    s.doc->edit("Clear", std::nullopt, [](Project& p) { p.zooms.clear(); });
    s.doc->addZoom(ZoomStyle::classic, 2.0);
    ASSERT_EQ(s.doc->selection().kind, Selection::Kind::zoom);
    const Uuid zoom = s.doc->selection().id;
    ASSERT_NE(s.editor(), nullptr);
    buttonNamed(s.view.get(), QStringLiteral("Manual"))->click();
    EXPECT_EQ(SegmentEditors::findZoom(s.doc->project(), zoom)->mode, ZoomMode::manual);
    EXPECT_EQ(s.doc->undoManager().undoActionName(), "Zoom Position");
    FrameAimView* aim = s.editor()->frameView();
    ASSERT_NE(aim, nullptr);
    EXPECT_TRUE(waitFor([&] { return aim->hasImage(); }));
    QSlider* area = sliderTitled(s.view.get(), "Zoom area");
    ASSERT_NE(area, nullptr);
    area->setValue(area->maximum());
    EXPECT_DOUBLE_EQ(SegmentEditors::findZoom(s.doc->project(), zoom)->level, 1.1);
    s.save("zoom-manual");

    buttonNamed(s.view.get(), QStringLiteral("Lens"))->click();
    EXPECT_TRUE(showsText(s.view.get(), "Lens zoom"));
    QSlider* magnification = sliderTitled(s.view.get(), "Magnification");
    ASSERT_NE(magnification, nullptr);
    magnification->setValue(magnification->maximum() / 2);
    EXPECT_NEAR(SegmentEditors::findZoom(s.doc->project(), zoom)->level, 3.55, 0.01);
    s.save("zoom-lens");
    buttonNamed(s.view.get(), "Disable")->click();
    EXPECT_NE(buttonNamed(s.view.get(), "Enable"), nullptr);

    s.doc->addLayout(5.0);
    ASSERT_EQ(s.doc->selection().kind, Selection::Kind::layout);
    EXPECT_EQ(sliderTitled(s.view.get(), "Camera share"), nullptr);
    buttonNamed(s.view.get(), "Split screen")->click();
    EXPECT_EQ(s.doc->undoManager().undoActionName(), "Layout");
    QSlider* share = sliderTitled(s.view.get(), "Camera share");
    ASSERT_NE(share, nullptr);
    s.save("layout");
    buttonNamed(s.view.get(), "Remove")->click();
    EXPECT_TRUE(s.doc->project().layouts.empty());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(s.editor(), nullptr);
}

// A plain click away from the zoom's aim moves the aim there, in either style; the lens's size
// handle sits towards the lower right of the lens.
TEST(SegmentEditorView, AClickAwayFromAManualZoomsAimMovesItThere) {
    const struct {
        ZoomStyle style;
        const char* picture;
    } cases[] = {{ZoomStyle::classic, "zoom-aim-area"}, {ZoomStyle::lens, "zoom-aim-lens"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        SampleEditors s;
        s.doc->edit("Clear", std::nullopt, [](Project& p) { p.zooms.clear(); });
        s.doc->addZoom(c.style, 2.0);
        const Uuid zoom = s.doc->selection().id;
        buttonNamed(s.view.get(), QStringLiteral("Manual"))->click();
        FrameAimView* aim = s.editor()->frameView();
        ASSERT_NE(aim, nullptr);
        EXPECT_EQ(aim->mode(), c.style == ZoomStyle::lens ? FrameAimView::Mode::circle : FrameAimView::Mode::area);
        ASSERT_TRUE(waitFor([&] { return aim->hasImage(); }));
        const auto steps = s.doc->undoManager().undoCount();
        const QPointF target = onFrame(aim, {0.9, 0.15});
        drag(aim, target, target, 0);
        const ZoomSegment& z = *SegmentEditors::findZoom(s.doc->project(), zoom);
        EXPECT_NEAR(z.focus.x, 0.9, 0.01);
        EXPECT_NEAR(z.focus.y, 0.15, 0.01);
        EXPECT_EQ(s.doc->undoManager().undoCount(), steps + 1);
        EXPECT_EQ(s.doc->undoManager().undoActionName(), "Zoom Position");
        s.save(c.picture);
        if (c.style != ZoomStyle::lens) continue;
        // Moved back to the middle, the lens grows when its lower-right handle is pulled out.
        // Without a picture the only pure white on the frame is the handles' fill and the
        // centre dot's ring.
        aim->setImage(std::nullopt);
        const QPointF middle = onFrame(aim, {0.5, 0.5});
        drag(aim, middle, middle, 0);
        const double size = SegmentEditors::findZoom(s.doc->project(), zoom)->lensSize;
        const QImage drawn = aim->grab().toImage();
        QPointF handle;
        for (double d = 10; d < aim->frameRect().height() / 2 && handle.isNull(); ++d)
            if (drawn.pixelColor((middle + QPointF(d, d)).toPoint()) == QColor(Qt::white)) handle = middle + QPointF(d + 3, d + 3);
        ASSERT_FALSE(handle.isNull());
        drag(aim, handle, handle + QPointF(10, 10), 2);
        EXPECT_GT(SegmentEditors::findZoom(s.doc->project(), zoom)->lensSize, size);
        EXPECT_EQ(s.doc->undoManager().undoActionName(), "Lens Size");
    }
}

TEST(SegmentEditorView, TheMaskEditorMovesThePlayheadIntoTheMaskAndShowsItsArea) {
    SampleEditors s;
    s.doc->addMask(MaskKind::highlight, 4.0);
    ASSERT_EQ(s.doc->selection().kind, Selection::Kind::mask);
    const MaskSegment mask = s.doc->project().masks.front();
    // Selecting again from elsewhere with the playhead outside moves it in.
    s.doc->setSelection(Selection::none());
    static_cast<StillPreview&>(s.doc->preview()).setCurrentTime(0.2);
    s.doc->setSelection(Selection::mask(mask.id));
    EXPECT_DOUBLE_EQ(s.doc->preview().currentTime(), *SegmentEditors::seekTarget(s.doc->project(), mask.start, mask.end, 0.2));
    EXPECT_TRUE(showsText(s.view.get(), "Highlight"));
    EXPECT_NE(sliderTitled(s.view.get(), "Dim"), nullptr);
    EXPECT_EQ(sliderTitled(s.view.get(), "Strength"), nullptr);
    ASSERT_TRUE(waitFor([&] { return s.editor()->frameView()->hasImage(); }));
    s.save("mask-highlight");

    // Dragging the area moves it, and the whole drag is one undo step.
    FrameAimView* aim = s.editor()->frameView();
    const QPointF from = onFrame(aim, {mask.rect.x + mask.rect.width / 2, mask.rect.y + mask.rect.height / 2});
    const auto steps = s.doc->undoManager().undoCount();
    drag(aim, from, from + QPointF(-24, -12), 4);
    EXPECT_LT(s.doc->project().masks.front().rect.x, mask.rect.x);
    EXPECT_EQ(s.doc->project().masks.front().rect.width, mask.rect.width);
    EXPECT_EQ(s.doc->undoManager().undoCount(), steps + 1);
    EXPECT_EQ(s.doc->undoManager().undoActionName(), "Mask Area");

    buttonNamed(s.view.get(), "Blur")->click();
    EXPECT_TRUE(showsText(s.view.get(), "Mask"));
    EXPECT_TRUE(showsText(s.view.get(), "20"));  // the strength in thousandths
    EXPECT_TRUE(waitFor([&] { return s.editor()->frameView()->hasImage(); }));

    s.doc->edit("Regions", std::nullopt, [&](Project& p) {
        p.updateMask(mask.id, [](MaskSegment& m) {
            m.regions = {MaskRegion({{4, Rect2{0.1, 0.1, 0.2, 0.2}}}, "Email address"),
                         MaskRegion({{4, Rect2{0.5, 0.4, 0.1, 0.3}}, {5, Rect2{0.3, 0.3, 0.1, 0.1}}})};
            m.isAutoRedaction = true;
        });
    });
    EXPECT_TRUE(showsText(s.view.get(), "FOUND ON SCREEN"));
    EXPECT_TRUE(showsText(s.view.get(), "2 positions"));
    // The fixed area is not used while the moving ones are: it takes no drag.
    aim = s.editor()->frameView();
    ASSERT_TRUE(waitFor([&] { return aim->hasImage(); }));
    EXPECT_TRUE(aim->isInactive());
    const Rect2 fixed = s.doc->project().masks.front().rect;
    const QPointF middle = onFrame(aim, {fixed.x + fixed.width / 2, fixed.y + fixed.height / 2});
    drag(aim, middle, middle + QPointF(30, 20), 3);
    EXPECT_EQ(s.doc->project().masks.front().rect, fixed);
    s.save("mask-moving");
    buttonNamed(s.view.get(), "Use one fixed area instead")->click();
    EXPECT_FALSE(showsText(s.view.get(), "FOUND ON SCREEN"));
    EXPECT_EQ(s.doc->project().masks.front().rect, (Rect2{0.1, 0.1, 0.5, 0.6}));
}

TEST(SegmentEditorView, TheTypingEditorSpeedsUpTheStretchWithTheChosenSpeed) {
    EditorTempFolder folder;
    DocumentRig rig;
    PackageSpec spec;
    spec.duration = 40;
    addTyping(spec.keys, 10, 6);
    addTyping(spec.keys, 25, 6);
    rig.open(writePackage(folder.path(), spec));
    rig.settle();
    ASSERT_EQ(rig.doc->typingSuggestions().size(), 2u);
    const TypingSuggestion typing = rig.doc->typingSuggestions().front();
    rig.doc->setSelection(Selection::typing(0));
    SegmentEditorView view(rig.doc);
    view.setStyleSheet(InspectorView::styleSheet());
    view.resize(319, 700);
    view.show();
    EXPECT_TRUE(showsText(&view, "Typing"));
    EXPECT_TRUE(showsText(&view, QString::fromStdString(SegmentEditors::typingSubtitle(typing))));
    QSlider* speed = sliderTitled(&view, "Speed");
    ASSERT_NE(speed, nullptr);
    speed->setValue(speed->maximum());
    EXPECT_FALSE(rig.doc->undoManager().canUndo());  // the slider alone edits nothing
    EXPECT_TRUE(showsText(&view, "8x"));
    QApplication::processEvents();
    EXPECT_TRUE(view.grab().save(QString::fromStdString((outputFolder() / "typing.png").string())));
    buttonNamed(&view, "Apply suggestion")->click();
    EXPECT_EQ(rig.doc->undoManager().undoActionName(), "Speed Up Typing");
    EXPECT_EQ(rig.doc->selection().kind, Selection::Kind::none);
    int sped = 0;
    for (const Clip& c : rig.doc->project().clips) sped += c.isTypingSpeedup && c.speed == 8;
    EXPECT_EQ(sped, 1);
}

TEST(SegmentEditorView, AnAutomaticZoomSaysWhatItFollows) {
    EditorTempFolder folder;
    DocumentRig rig;
    PackageSpec spec;
    spec.duration = 40;
    spec.cursor = {clickAt(11, 300, 200)};
    rig.open(writePackage(folder.path(), spec));
    rig.settle();
    EditorDocument& doc = *rig.doc;
    doc.edit("Clear", std::nullopt, [](Project& p) { p.zooms.clear(); });
    doc.addZoom(ZoomStyle::classic, 10);
    doc.addZoom(ZoomStyle::classic, 30);
    ASSERT_EQ(doc.project().zooms.size(), 2u);
    const ZoomSegment clicked = doc.project().zooms[0], quiet = doc.project().zooms[1];
    doc.edit("Aim", std::nullopt, [&](Project& p) {
        for (auto& z : p.zooms) {
            z.mode = ZoomMode::automatic;
            if (z.id == clicked.id) z.elementRect = Rect2{0.2, 0.2, 0.1, 0.05};
        }
    });

    doc.setSelection(Selection::zoom(clicked.id));
    SegmentEditorView view(rig.doc);
    view.setStyleSheet(InspectorView::styleSheet());
    view.resize(319, 900);
    view.show();
    EXPECT_TRUE(showsText(&view, "Framed to the control you clicked."));
    buttonNamed(&view, "Aim at the pointer instead")->click();
    EXPECT_EQ(doc.undoManager().undoActionName(), "Aim at Pointer");
    EXPECT_FALSE(SegmentEditors::findZoom(doc.project(), clicked.id)->elementRect);
    EXPECT_TRUE(showsText(&view, "Follows your clicks and the cursor."));

    doc.setSelection(Selection::zoom(quiet.id));
    EXPECT_TRUE(showsText(&view,
                          "There are no clicks in this zoom, so it has nothing to follow. Switch to Manual to choose an area."));
    QApplication::processEvents();
    EXPECT_TRUE(view.grab().save(QString::fromStdString((outputFolder() / "zoom-no-clicks.png").string())));
}

// Every item editor opens under one header: the round back button on the left, the item's
// title and its span; its sections line up with the tab pages', and Back returns to the page.
TEST(SegmentEditorView, EveryItemEditorHasTheSameHeaderAndTheCardsInsets) {
    EditorTempFolder folder;
    DocumentRig rig;
    PackageSpec spec;
    spec.duration = 40;
    spec.camera = true;
    addTyping(spec.keys, 30, 6);
    rig.open(writePackage(folder.path(), spec));
    rig.settle();
    ASSERT_FALSE(rig.doc->typingSuggestions().empty());
    EditorDocument& doc = *rig.doc;
    InspectorView view(rig.doc);
    view.resize(66 + 319, 1000);
    view.show();
    QApplication::processEvents();

    // The first section's frame and the page title of the tab page, in the view's coordinates.
    auto firstSection = [&view]() -> QRect {
        for (QWidget* w : view.findChildren<QWidget*>("section"))
            if (w->isVisibleTo(&view)) return QRect(w->mapTo(&view, QPoint(0, 0)), w->size());
        return {};
    };
    const QRect pageSection = firstSection();
    ASSERT_TRUE(pageSection.isValid());

    const struct {
        const char* kind;
        std::function<void()> select;
        std::string title;
    } cases[] = {
        {"clip", [&] { doc.setSelection(Selection::clip(doc.project().clips.front().id)); }, "Clip"},
        {"zoom", [&] { doc.addZoom(ZoomStyle::classic, 4); }, "Zoom"},
        {"layout", [&] { doc.addLayout(10); }, "Layout"},
        {"mask", [&] { doc.addMask(MaskKind::highlight, 16); }, "Highlight"},
        {"callout", [&] { doc.addCallout(CalloutKind::badge, 22); },
         CalloutEditing::kindInfo(CalloutKind::badge).headerTitle},
        {"typing", [&] { doc.setSelection(Selection::typing(0)); }, "Typing"},
    };
    const QRegularExpression span(QString::fromUtf8("^\\d+:\\d\\d\\.\\d\\d \u2013 \\d+:\\d\\d\\.\\d\\d$"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        c.select();
        QApplication::processEvents();
        ASSERT_NE(doc.selection().kind, Selection::Kind::none);
        QWidget* header = nullptr;
        int headers = 0;
        for (QWidget* w : view.findChildren<QWidget*>("editorHeader"))
            if (w->isVisibleTo(&view)) {
                header = w;
                ++headers;
            }
        ASSERT_EQ(headers, 1);
        const auto buttons = header->findChildren<QToolButton*>();
        ASSERT_EQ(buttons.size(), 1);
        QToolButton* back = buttons.front();
        EXPECT_EQ(back->objectName(), "backButton");
        EXPECT_EQ(back->toolTip(), "Back");
        EXPECT_EQ(back->size(), QSize(28, 28));
        QLabel* title = header->findChild<QLabel*>("editorTitle");
        QLabel* detail = header->findChild<QLabel*>("editorDetail");
        ASSERT_TRUE(title && detail);
        EXPECT_EQ(title->text().toStdString(), c.title);
        EXPECT_TRUE(detail->isVisibleTo(&view));
        EXPECT_TRUE(span.match(detail->text()).hasMatch()) << detail->text().toStdString();
        EXPECT_LT(back->mapTo(&view, QPoint(back->width(), 0)).x(), title->mapTo(&view, QPoint(0, 0)).x());
        // No second close control anywhere on the card.
        for (QToolButton* b : view.findChildren<QToolButton*>()) {
            if (b->isVisibleTo(&view)) {
                EXPECT_NE(b->toolTip(), "Close");
            }
        }
        // The header starts at the page's inset and the sections are as wide as a page's.
        EXPECT_EQ(header->mapTo(&view, QPoint(0, 0)).x(), pageSection.x());
        const QRect section = firstSection();
        EXPECT_EQ(section.x(), pageSection.x());
        EXPECT_EQ(section.width(), pageSection.width());
        for (const std::string& fault : test::layoutFaults(&view)) ADD_FAILURE() << fault;
        EXPECT_TRUE(view.grab().save(QString::fromStdString((outputFolder() / ("header-" + std::string(c.kind) + ".png")).string())));

        back->click();
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(doc.selection().kind, Selection::Kind::none);
        EXPECT_TRUE(showsText(&view, QString::fromStdString(tabInfo(doc.inspectorTab()).title)));
    }
}
