#pragma once
// The program's one icon set: small line icons drawn as vector paths with QPainter, so they
// are crisp at any scale, take the palette's colours and never depend on a font having a
// symbol. Every symbol a window shows comes from here.
#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QSize>
#include <QString>

class QLabel;
class QPainter;
class QWidget;

namespace qm {

enum class Icon {
    play, pause, previous, next, undo, redo, trash, command, scissors, zoom, lens, mask, highlight, layout,
    callout, tidy, waveform, aspect, crop, gauge, chevronDown, chevronUpDown, chevronLeft, exportArrow, presets,
    info, close, zoomOut, zoomIn,
    // Notes, results and marks.
    check, warning, sparkle, record, stop, chevronRight,
    // The inspector's tabs.
    background, cursor, camera, captions, music, keyboard, animation, publish,
    // Destinations.
    film, chat, phone, playFrame, document,
    // Callout kinds.
    quote, dashedBox, arrowUpLeft,
    // Brand kits.
    palette,
    // Menu items of the timeline's callout and tidy menus, and zoom chips.
    listNumber, tighten, viewfinder, curvePath, eyeWarning, undoCircle, list, crosshair,
    // The program's own glyph (a rounded frame with three bars) and the tray's state icons:
    // a disc with a white stop square, a disc with the pause bars cut out, an hourglass.
    app, stopDisc, pauseDisc, hourglass,
    // What the first-run window asks about.
    display, microphone,
    // A frame with one corner marked: where a watermark or bubble sits.
    cornerTopLeft, cornerTopRight, cornerBottomLeft, cornerBottomRight,
    // The recording dock: what to record, and its inputs in their on and off (slashed) states.
    sourceDisplay, sourceWindow, sourceArea, sourceDevice, cameraOn, cameraOff, microphoneOn, microphoneOff,
    speakerOn, speakerOff,
    // The timeline's rows and blocks: a cursor struck through, a scribble, a plus.
    cursorOff, scribble, plus,
};

// Draws `icon` filling `box` (a square looks best) in `color`.
void paintIcon(QPainter& painter, const QRectF& box, Icon icon, const QColor& color);

// The icon as a picture `size` pixels square on screen, drawn at twice the resolution.
QPixmap iconPixmap(Icon icon, int size, const QColor& color);

// An icon with an off and an on state (a checkable tool button's), `size` on screen.
QIcon twoStateIcon(Icon icon, QSize size, const QColor& off, const QColor& on);

// The icon as a PNG file for style sheets (a check box's tick), written once per run into the
// program's cache folder; empty when it cannot be written.
QString iconFile(Icon icon, int size, const QColor& color);
// A picture for style sheets under `name` in the program's cache folder, written once per run;
// empty when it cannot be written.
QString styleSheetPicture(const QString& name, const QPixmap& pixmap);

// Style-sheet rules that draw check boxes visibly on the dark surfaces: an outlined box,
// filled with the accent and a tick when checked.
QString checkBoxStyle();

// The icon of a menu item: drawn in the menu's text colour; Qt greys it when disabled.
QIcon menuIcon(Icon icon);

// A label showing the icon, sized to it; for rows that put a symbol before their text.
QLabel* iconLabel(Icon icon, int size, const QColor& color, QWidget* parent = nullptr);

}  // namespace qm
