#pragma once
// The small line symbols of the recording controls, a part of the program's icon set
// (icons.hpp) drawn in code so they look the same on every desktop: "line.3.horizontal",
// "flag.fill", "exclamationmark.triangle.fill", "pause.fill", "play.fill",
// "arrow.counterclockwise", "trash", "xmark" and "slider.horizontal.3". Each is drawn centred
// in `box`, sized for a font of `size` points.
#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace qm {

void drawControlSymbol(QPainter& painter, const QString& name, const QRectF& box, const QColor& color, double size);

}  // namespace qm
