#pragma once
// Labels of the editor's bars: a fixed pixel size, weight and text colour, whatever the
// desktop's font settings.
#include <QFont>

class QColor;
class QLabel;
class QString;
class QWidget;

namespace qm {

// A label showing `text` in `font` at `pixelSize` pixels and `weight`, drawn in `color`.
QLabel* makeTextLabel(const QString& text, QFont font, int pixelSize, int weight, const QColor& color,
                      QWidget* parent);

}  // namespace qm
