#include "app/controls/menu_bar_glyph.hpp"

#include <QPainter>

namespace qm {

namespace {
// The shapes in points with the origin at the bottom left, as the glyph is designed.
struct Shape {
    double x, y, w, h, r;
};
constexpr Shape frame{1.5, 2.5, 15.0, 13.0, 4.0};
constexpr Shape bars[3] = {{5.6, 6.7, 2.15, 4.6, 1.075}, {8.25, 5.2, 2.15, 7.6, 1.075}, {10.9, 6.7, 2.15, 4.6, 1.075}};

// The same rectangle in y-down coordinates of the 18-point box.
QRectF flipped(const Shape& s) { return {s.x, 18.0 - s.y - s.h, s.w, s.h}; }
}  // namespace

void paintMenuBarGlyph(QPainter& p, const QColor& color) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(color, 1.6));
    p.drawRoundedRect(flipped(frame), frame.r, frame.r);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    for (const Shape& bar : bars) p.drawRoundedRect(flipped(bar), bar.r, bar.r);
    p.restore();
}

QImage menuBarGlyph(const QColor& color, double scale) {
    const int side = static_cast<int>(18 * scale + 0.5);
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.scale(scale, scale);
    paintMenuBarGlyph(p, color);
    return image;
}

}  // namespace qm
