// The ring around the keyboard focus: it follows Tab and Shift+Tab onto hand-drawn buttons,
// stays off text fields (they show their own caret) and goes at the next mouse press.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include "app/look/focus_ring.hpp"

using qm::FocusRing;

namespace {

void press(QWidget* widget, Qt::Key key) {
    QKeyEvent down(QEvent::KeyPress, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
    QKeyEvent up(QEvent::KeyRelease, key, down.modifiers());
    QApplication::sendEvent(widget, &down);
    QApplication::sendEvent(widget, &up);
    QApplication::processEvents();
}

void click(QWidget* widget) {
    const QPointF at = QRectF(widget->rect()).center();
    const QPointF global = widget->mapToGlobal(at);
    QMouseEvent down(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent up(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &down);
    QApplication::sendEvent(widget, &up);
    QApplication::processEvents();
}

bool becameActive(QWidget& window) {
    window.activateWindow();
    QElapsedTimer waited;
    waited.start();
    while (QApplication::activeWindow() != &window && waited.elapsed() < 5000) QApplication::processEvents();
    return QApplication::activeWindow() == &window;
}

}  // namespace

TEST(FocusRing, ItsPlaceIsTheVisiblePartGrownAndKeptInTheWindow) {
    const QRect window(0, 0, 400, 300);
    struct Case {
        const char* name;
        QRect visible, expected;
    };
    const Case cases[] = {
        {"inside", QRect(100, 100, 80, 30), QRect(97, 97, 86, 36)},
        {"at the window's corner", QRect(0, 0, 80, 30), QRect(0, 0, 83, 33)},
        {"scrolled out of sight", QRect(), QRect()},
    };
    for (const Case& c : cases) EXPECT_EQ(FocusRing::ringRect(c.visible, window), c.expected) << c.name;
}

// A scroll area's own area is covered by its viewport, and a control scrolled half away shows
// only its visible half: the ring goes round what shows, not round the strip left uncovered.
TEST(FocusRing, TheVisiblePartCountsCoveringChildrenAndIsCutByTheParents) {
    QWidget window;
    window.resize(400, 300);
    auto* scroll = new QScrollArea(&window);
    scroll->setGeometry(10, 20, 200, 100);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* page = new QWidget;
    page->resize(200, 400);
    auto* button = new QPushButton("Deep", page);
    button->setGeometry(20, 80, 100, 40);
    scroll->setWidget(page);
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(FocusRing::visibleInWindow(*scroll), QRect(10, 20, 200, 100)) << "the whole area, viewport and all";
    EXPECT_EQ(FocusRing::visibleInWindow(*button), QRect(30, 100, 100, 20)) << "the half above the fold";
    scroll->verticalScrollBar()->setValue(200);
    QApplication::processEvents();
    EXPECT_TRUE(FocusRing::visibleInWindow(*button).isEmpty()) << "scrolled out of sight";
}

TEST(FocusRing, TabShowsItAroundHandDrawnButtonsAndTheMouseHidesIt) {
    FocusRing::install();
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* first = new QPushButton("First");
    auto* field = new QLineEdit;
    auto* last = new QPushButton("Last");
    for (QPushButton* b : {first, last}) {
        b->setStyleSheet("QPushButton { background: #2a2b2f; color: white; border: none; border-radius: 7px; "
                         "padding: 6px 12px; }");  // drawn by hand: no focus of its own
        b->setFocusPolicy(Qt::StrongFocus);
    }
    row->addWidget(first);
    row->addWidget(field);
    row->addWidget(last);
    window.resize(420, 80);
    window.show();
    ASSERT_TRUE(becameActive(window));
    first->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(FocusRing::shownRing(), nullptr) << "focus set by a click shows no ring";

    press(first, Qt::Key_Tab);  // onto the text field: it shows its own caret
    ASSERT_EQ(QApplication::focusWidget(), field);
    EXPECT_EQ(FocusRing::shownRing(), nullptr);
    press(field, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), last);
    QWidget* ring = FocusRing::shownRing();
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->parentWidget(), &window);
    const QRect button(last->mapTo(&window, QPoint(0, 0)), last->size());
    EXPECT_TRUE(ring->geometry().contains(button)) << "around the button";
    EXPECT_FALSE(ring->geometry().contains(QRect(field->mapTo(&window, QPoint(0, 0)), field->size())));
    press(last, Qt::Key_Backtab);
    press(field, Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), first);
    ASSERT_NE(FocusRing::shownRing(), nullptr);
    EXPECT_TRUE(FocusRing::shownRing()->geometry().contains(QRect(first->mapTo(&window, QPoint(0, 0)), first->size())));

    click(last);
    EXPECT_EQ(FocusRing::shownRing(), nullptr) << "the mouse is in use again";
}
