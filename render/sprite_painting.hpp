#pragma once
// Shared by the sprite painters: fonts by design and weight, and soft drop shadows.
#include <QFont>
#include <QImage>
#include <QPointF>

#include <functional>

class QPainter;

namespace qm {

enum class FontDesign { regular, rounded, serif, monospaced };

// The interface font at a size in pixels and a weight, in a design. A design the computer
// has no font for falls back to the regular interface font.
QFont designFont(FontDesign design, double pixelSize, QFont::Weight weight);

// Paints `draw` onto `target` with a drop shadow: the painted shapes' coverage in black at
// `alpha`, moved by `offset` (pixels, y downwards) and blurred by `blur` pixels, below them.
void paintWithShadow(QImage& target, QPointF offset, double blur, double alpha,
                     const std::function<void(QPainter&)>& draw);

// A cleared (transparent) premultiplied ARGB32 bitmap; a null image for empty sizes.
QImage clearBitmap(int width, int height);

}  // namespace qm
