// Hot keys that work while one of the program's windows has the focus (native Wayland): a
// claimed combination reaches the hot key, not the focused control; others pass on.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <vector>

#include "app/settings/shortcut_capture.hpp"
#include "app/shell/window_shortcuts.hpp"

namespace qm {
namespace {

// Delivers a key as a window system would: the override question first, then the press.
void press(QWidget* focus, int key, Qt::KeyboardModifiers modifiers, const QString& text = {}) {
    QKeyEvent question(QEvent::ShortcutOverride, key, modifiers, text);
    question.ignore();
    QApplication::sendEvent(focus, &question);
    QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(focus, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(focus, &up);
}

TEST(WindowShortcuts, AClaimedCombinationGoesToTheHotKeyNotToTheFocusedField) {
    auto grabber = makeWindowShortcutGrabber();
    EXPECT_TRUE(grabber->available());
    std::vector<std::uint32_t> pressed;
    grabber->setPressHandler([&pressed](std::uint32_t number) { pressed.push_back(number); });
    const auto r = storedKeyCodeFor(Qt::Key_R, 0);
    ASSERT_TRUE(r);
    const KeyCombo startStop{*r, storedModifiersFor(Qt::ControlModifier | Qt::ShiftModifier)};
    EXPECT_EQ(grabber->grab(1, startStop), GrabResult::grabbed);

    QLineEdit field;
    field.show();
    field.setFocus();
    press(&field, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier, "R");
    EXPECT_EQ(pressed, (std::vector<std::uint32_t>{1}));
    EXPECT_TRUE(field.text().isEmpty()) << "the field never saw the hot key";

    // Ordinary typing and other combinations reach the field as before.
    press(&field, Qt::Key_R, Qt::NoModifier, "r");
    press(&field, Qt::Key_R, Qt::ShiftModifier, "R");
    EXPECT_EQ(field.text(), "rR");
    EXPECT_EQ(pressed.size(), 1u);

    // Given back, the combination is the field's again.
    grabber->release(1);
    press(&field, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier, "R");
    EXPECT_EQ(pressed.size(), 1u);
}

}  // namespace
}  // namespace qm
