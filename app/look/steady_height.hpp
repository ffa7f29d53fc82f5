#pragma once
// Sheets that change what they show (settings, progress, a result) keep the height they have
// had at their tallest while open: their place on screen and the buttons at their bottom do
// not jump under the pointer when the content gets shorter.
class QLayout;
class QWidget;

namespace qm {

// From now on `window` (of fixed width) is as tall as `layout`, its top-level layout, needs,
// or as tall as it has been, whichever is more.
void keepTallestHeight(QWidget* window, QLayout* layout);

// `widget` keeps its room in its layout while hidden: what sits around it stays where it is
// when it shows or hides.
void keepRoomWhenHidden(QWidget* widget);

}  // namespace qm
