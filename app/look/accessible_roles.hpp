#pragma once
// What the accessibility bus says a control is, where the toolkit cannot tell from the
// widget's class: the inspector's rail is a list of page tabs, a segmented control's segments
// are radio buttons. Screen readers then say "tab, 2 of 9" or "radio button, selected".
class QWidget;

namespace qm {

enum class AccessibleRole {
    pageTab,      // a checkable button that shows one page of several (selected when checked)
    pageTabList,  // the widget that holds the page tabs
    radioButton,  // a checkable button of which one of its row is on
};

// Gives `widget` the role; a button keeps its name, its press and its checked state.
void setAccessibleRole(QWidget* widget, AccessibleRole role);

}  // namespace qm
