// The callout editor: its time text and opening seek, its bound and one-shot edits with their
// undo steps, still frames that arrive late, and the editor on the sample project.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyleFactory>
#include <QToolButton>

#include "app/inspector/callout_editor.hpp"
#include "app/inspector/frame_aim_view.hpp"
#include "app/inspector/inspector_view.hpp"
#include "editor/editor_document.hpp"
#include "core/model/clip.hpp"
#include "editor/editor_fixture.hpp"
#include "editor/inspector_callout.hpp"
#include "editor/qt_editor_services.hpp"
#include "editor/still_preview.hpp"
#include "generated/sample_project.hpp"
#include "support/sample_document.hpp"

using namespace qm;
using namespace qm::testing;

namespace {

CalloutSegment callout(double start, double end, CalloutKind kind = CalloutKind::badge, std::int64_t number = 1) {
    CalloutSegment c;
    c.start = start;
    c.end = end;
    c.kind = kind;
    c.number = number;
    return c;
}

CalloutEditor* calloutEditorOf(QWidget& view) {
    return static_cast<CalloutEditor*>(view.findChild<QWidget*>("calloutEditor"));
}

struct Opened {
    EditorTempFolder folder;
    DocumentRig rig;
    EditorDocument* doc = nullptr;
    explicit Opened(std::vector<CalloutSegment> callouts) {
        doc = &rig.open(writePackage(folder.path(), {}));
        rig.settle();
        doc->edit("Setup", std::nullopt, [&](Project& p) { p.callouts = callouts; });
        rig.scheduler->advance(1);
    }
};

void press(QWidget* w, QEvent::Type type, QPointF at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, modifiers);
    QApplication::sendEvent(w, &e);
}

std::filesystem::path outputFolder() { return test::testOutputFolder("inspector"); }

}  // namespace

TEST(CalloutEditing, TimeTextAndOpeningSeekFollowTheOutputTimeline) {
    Opened o({callout(1, 4), callout(10, 10.6)});
    const Project& p = o.doc->project();
    EXPECT_EQ(CalloutEditing::timeText(p, p.callouts[0]), "0:01.00 \u2013 0:04.00");
    EXPECT_EQ(CalloutEditing::openingSeek(p, p.callouts[0], 8), 1.5);     // half a second in
    EXPECT_EQ(CalloutEditing::openingSeek(p, p.callouts[0], 2), std::nullopt);  // already inside
    EXPECT_EQ(CalloutEditing::openingSeek(p, p.callouts[0], 4), 1.5);     // the end is outside
    EXPECT_NEAR(*CalloutEditing::openingSeek(p, p.callouts[1], 0), 10.3, 1e-9);  // a short one: its middle
    EXPECT_DOUBLE_EQ(CalloutEditing::frameTime(p.callouts[0]), 1.5);

    // A callout entirely on removed footage.
    o.doc->edit("Cut", std::nullopt, [](Project& pr) {
        Clip first = pr.clips.front();
        Clip second = first;
        first.sourceEnd = 9;
        second.id = Uuid::random();
        second.sourceStart = 11;
        pr.clips = {first, second};
    });
    const Project& cut = o.doc->project();
    EXPECT_EQ(CalloutEditing::timeText(cut, cut.callouts[1]), "On removed footage");
    EXPECT_EQ(CalloutEditing::openingSeek(cut, cut.callouts[1], 0), std::nullopt);
}

TEST(CalloutEditing, BoundChangesCoalescePerCalloutAndActionsAreStepsOfTheirOwn) {
    Opened o({callout(1, 4, CalloutKind::badge, 2), callout(5, 6, CalloutKind::label, 9),
              callout(7, 8, CalloutKind::badge, 7), callout(9, 10, CalloutKind::badge, 3)});
    EditorDocument& doc = *o.doc;
    const Uuid a = doc.project().callouts[0].id, b = doc.project().callouts[2].id;
    const UndoHistory& undo = doc.undoManager();
    const auto start = undo.undoCount();

    // Two quick point drags on one callout: one step; on another callout: a new one.
    CalloutEditing::setPoint(doc, a, {0.2, 0.2});
    o.rig.scheduler->advance(0.3);
    CalloutEditing::setPoint(doc, a, {0.3, 0.3});
    EXPECT_EQ(undo.undoCount(), start + 1);
    EXPECT_EQ(undo.undoActionName(), "Callout Position");
    CalloutEditing::setPoint(doc, b, {0.4, 0.4});
    EXPECT_EQ(undo.undoCount(), start + 2);
    o.rig.scheduler->advance(1);

    // Badges 2, 7, 3 in start order renumber to 1, 2, 3 as one step; the label keeps 9.
    CalloutEditing::renumberSteps(doc);
    std::vector<std::int64_t> numbers;
    for (const auto& c : doc.project().callouts) numbers.push_back(c.number);
    EXPECT_EQ(numbers, (std::vector<std::int64_t>{1, 9, 2, 3}));
    EXPECT_EQ(undo.undoActionName(), "Renumber Steps");
    const auto afterRenumber = undo.undoCount();
    CalloutEditing::renumberSteps(doc);  // already in order
    EXPECT_EQ(undo.undoCount(), afterRenumber);

    // A number below 1 is written as 1; the brand colour switch copies and removes the colour.
    CalloutEditing::setNumber(doc, a, -4);
    EXPECT_EQ(doc.project().callouts[0].number, 1);
    CalloutEditing::setFollowsBrand(doc, a, false);
    EXPECT_EQ(doc.project().callouts[0].color, doc.project().brand.color);
    CalloutEditing::setFollowsBrand(doc, a, true);
    EXPECT_FALSE(doc.project().callouts[0].color);
    EXPECT_EQ(undo.undoActionName(), "Callout Colour");

    // The kind keeps the number; picking the same kind again records nothing.
    CalloutEditing::setKind(doc, a, CalloutKind::label);
    EXPECT_EQ(doc.project().callouts[0].kind, CalloutKind::label);
    EXPECT_EQ(undo.undoActionName(), "Callout Type");
    const auto afterKind = undo.undoCount();
    CalloutEditing::setKind(doc, a, CalloutKind::label);
    EXPECT_EQ(undo.undoCount(), afterKind);

    // A callout that is gone: every setter does nothing.
    const Uuid gone = Uuid::random();
    CalloutEditing::setText(doc, gone, "x");
    CalloutEditing::toggleEnabled(doc, gone);
    EXPECT_EQ(undo.undoCount(), afterKind);

    CalloutEditing::FrameRequests frames;
    const auto first = frames.next();
    const auto second = frames.next();
    EXPECT_FALSE(frames.isCurrent(first));
    EXPECT_TRUE(frames.isCurrent(second));
}

TEST(CalloutEditorView, ShowsTheSelectedCalloutAndAimsItsPointAndBox) {
    EditorTempFolder folder;
    auto doc = test::openSampleDocument(folder.path(), 3.0);
    doc->edit("Setup", std::nullopt, [](Project& p) {
        p.callouts = {callout(0.5, 1.5, CalloutKind::badge, 2), callout(1.6, 2.8, CalloutKind::box)};
    });
    const Uuid badge = doc->project().callouts[0].id, box = doc->project().callouts[1].id;
    InspectorView view(doc);
    view.resize(66 + 319, 900);
    view.show();

    doc->setSelection(Selection::callout(badge));
    QApplication::processEvents();
    auto* editor = calloutEditorOf(view);
    ASSERT_NE(editor, nullptr);
    // Wait for the still frame to come back from the worker.
    QElapsedTimer waited;
    waited.start();
    while (!editor->aimView()->image() && waited.elapsed() < 20000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    EXPECT_TRUE(editor->aimView()->image().has_value());
    bool titled = false;
    for (QLabel* l : view.findChildren<QLabel*>()) titled |= l->text() == "Step badge" && l->isVisibleTo(&view);
    EXPECT_TRUE(titled);
    EXPECT_TRUE(view.grab().save(QString::fromStdString((outputFolder() / "inspector-callout-badge.png").string())));

    // A click on the frame moves the point there, snapped to the middle.
    FrameAimView* aim = editor->aimView();
    const QRectF frame = aim->frameRect();
    const QPointF target = frame.topLeft() + QPointF(0.51 * frame.width(), 0.25 * frame.height());
    press(aim, QEvent::MouseButtonPress, target);
    press(aim, QEvent::MouseButtonRelease, target);
    EXPECT_DOUBLE_EQ(doc->project().callouts[0].point.x, 0.5);
    EXPECT_NEAR(doc->project().callouts[0].point.y, 0.25, 0.01);
    EXPECT_EQ(doc->undoManager().undoActionName(), "Callout Position");

    // Another callout keeps the editor; a box aims its corners (13 points grabs, 14 moves).
    doc->setSelection(Selection::callout(box));
    QApplication::processEvents();
    EXPECT_EQ(calloutEditorOf(view), editor);
    EXPECT_EQ(aim->mode(), FrameAimView::Mode::rect);
    waited.restart();
    while (!aim->image() && waited.elapsed() < 20000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    EXPECT_TRUE(view.grab().save(QString::fromStdString((outputFolder() / "inspector-callout-box.png").string())));
    const Rect2 r = doc->project().callouts[1].rect;
    const QPointF corner = frame.topLeft() + QPointF(r.x * frame.width(), r.y * frame.height());
    press(aim, QEvent::MouseButtonPress, corner + QPointF(13, 0));
    press(aim, QEvent::MouseMove, corner + QPointF(3, 0));
    press(aim, QEvent::MouseButtonRelease, corner + QPointF(3, 0));
    const Rect2 resized = doc->project().callouts[1].rect;
    EXPECT_NEAR(resized.x + resized.width, r.x + r.width, 1e-9);  // the right edge stayed
    EXPECT_LT(resized.x, r.x);
    press(aim, QEvent::MouseButtonPress, corner + QPointF(14, 0));
    press(aim, QEvent::MouseMove, corner + QPointF(24, 0));
    press(aim, QEvent::MouseButtonRelease, corner + QPointF(24, 0));
    const Rect2 moved = doc->project().callouts[1].rect;
    EXPECT_NEAR(moved.width, resized.width, 1e-9);  // moved, not resized
    EXPECT_EQ(doc->undoManager().undoActionName(), "Callout Area");

    // The back button returns to the current tab's page, highlighted again; the rail shows
    // no tab while an item editor is open.
    QToolButton* frameTab = nullptr;
    for (auto* b : view.findChildren<QToolButton*>())
        if (b->text() == "Frame") frameTab = b;
    ASSERT_NE(frameTab, nullptr);
    EXPECT_FALSE(frameTab->isChecked());
    view.findChild<QToolButton*>("backButton")->click();
    QApplication::processEvents();
    EXPECT_EQ(doc->selection().kind, Selection::Kind::none);
    EXPECT_EQ(calloutEditorOf(view), nullptr);
    EXPECT_TRUE(frameTab->isChecked());
    doc->setSelection(Selection::callout(box));
    QApplication::processEvents();

    // Remove closes the editor and returns to the tab page.
    for (auto* b : view.findChildren<QPushButton*>())
        if (b->text() == "Remove") b->click();
    QApplication::processEvents();
    EXPECT_EQ(doc->project().callouts.size(), 1u);
    EXPECT_EQ(doc->selection().kind, Selection::Kind::none);
    EXPECT_EQ(calloutEditorOf(view), nullptr);
}

TEST(CalloutEditorView, AnEmptyAimViewShowsASixteenByNineFrame) {
    FrameAimView view;
    view.resize(320 + 14, 300);  // the frame keeps half a handle (7 pt) free all round
    const QRectF frame = view.frameRect();
    EXPECT_DOUBLE_EQ(frame.width(), 320);
    EXPECT_DOUBLE_EQ(frame.height(), 180);
    EXPECT_DOUBLE_EQ(frame.left(), 7);
    EXPECT_DOUBLE_EQ(frame.top(), (300 - 180) / 2.0);
    Point2 centre{0.1, 0.9};
    double fraction = 0.5;
    view.setAreaMode([&] { return centre; }, [&](Point2 p) { centre = p; }, [&] { return fraction; },
                     [&](double f) { fraction = f; }, 0.1, 0.8);
    // Grabbing the drawn area (centred at 0.25, 0.75) and dragging moves it without a jump.
    const QPointF drawn = frame.topLeft() + QPointF(0.25 * 320, 0.75 * 180);
    press(&view, QEvent::MouseButtonPress, drawn);
    EXPECT_NEAR(centre.x, 0.25, 1e-9);
    EXPECT_NEAR(centre.y, 0.75, 1e-9);
    press(&view, QEvent::MouseMove, drawn + QPointF(48, 0));
    press(&view, QEvent::MouseButtonRelease, drawn + QPointF(48, 0));
    EXPECT_NEAR(centre.x, 0.4, 1e-9);
    QImage picture(view.size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(30, 31, 36));
    view.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_TRUE(picture.save(QString::fromStdString((outputFolder() / "frame-aim-area.png").string())));
}
