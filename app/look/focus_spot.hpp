#pragma once
// Keeping the keyboard's place when a panel is made anew: a sheet that rebuilds its controls on
// every choice would otherwise drop the focus, and a person working from the keyboard would
// start again from the first control after each Space.
#include <QString>

#include <optional>

class QWidget;

namespace qm {

// The control with the focus inside a panel, told apart by its class, name and text, and by
// its place in the panel's tab order.
struct FocusSpot {
    QString kind, name, text;
    int index = -1;
};

// Where the focus is inside `panel`, if it is there.
std::optional<FocusSpot> focusSpotIn(const QWidget* panel);

// Gives the focus to the control of `panel` that matches `spot`: the same class, name and
// text, else the one at the same place in the tab order. Keyboard focus, so that what marks
// the focus shows again.
void restoreFocusSpot(QWidget* panel, const FocusSpot& spot);

}  // namespace qm
