#pragma once
// The program's dark look: the palette of its windows and the style sheet of the editor's
// menus, tooltips, buttons and sliders.
class QApplication;
class QColor;
class QPalette;

namespace qm {

// The program's dark colours with `window` behind the widgets and `base` under text fields
// and lists, whatever the desktop's appearance.
QPalette darkPalette(const QColor& window, const QColor& base);
// The dark Fusion look of every window of the program, with the editor's style sheet and the
// ring that shows where the keyboard focus is.
void applyDarkStyle(QApplication& app);
// Only the editor's style sheet (menus, tooltips, buttons and sliders of the editor).
void applyEditorStyle(QApplication& app);

}  // namespace qm
