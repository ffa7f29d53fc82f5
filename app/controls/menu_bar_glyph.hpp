#pragma once
// The program's own glyph for the tray: a rounded frame with three bars, 18 x 18 points,
// drawn in code in one colour so it can serve as a template image on light and dark panels.
#include <QColor>
#include <QImage>

class QPainter;

namespace qm {

// Paints the glyph in `color` into the 18 x 18 box whose top-left corner is the painter's
// origin.
void paintMenuBarGlyph(QPainter& painter, const QColor& color);
// The glyph as an image of 18 x 18 points at `scale` pixels per point, on transparency.
QImage menuBarGlyph(const QColor& color, double scale);

}  // namespace qm
