#include "app/look/control_symbols.hpp"

#include <QPainter>
#include <QPainterPath>

namespace qm {

void drawControlSymbol(QPainter& p, const QString& name, const QRectF& box, const QColor& color, double size) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c = box.center();
    const double s = size;  // the symbol spans about its font size
    const double line = std::max(1.2, s * 0.13);
    QPen pen(color, line, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    if (name == "line.3.horizontal") {
        const double w = s * 0.9;
        for (int i = -1; i <= 1; ++i)
            p.drawLine(QPointF(c.x() - w / 2, c.y() + i * s * 0.3), QPointF(c.x() + w / 2, c.y() + i * s * 0.3));
    } else if (name == "flag.fill") {
        const double h = s * 0.95, x = c.x() - s * 0.3;
        p.drawLine(QPointF(x, c.y() - h / 2), QPointF(x, c.y() + h / 2));
        QPainterPath flag;
        flag.moveTo(x, c.y() - h / 2);
        flag.cubicTo(x + s * 0.25, c.y() - h / 2 - s * 0.1, x + s * 0.4, c.y() - h / 2 + s * 0.12, x + s * 0.65, c.y() - h / 2);
        flag.lineTo(x + s * 0.65, c.y() + s * 0.05);
        flag.cubicTo(x + s * 0.4, c.y() + s * 0.17, x + s * 0.25, c.y() - s * 0.05, x, c.y() + s * 0.05);
        flag.closeSubpath();
        p.setBrush(color);
        p.drawPath(flag);
    } else if (name == "exclamationmark.triangle.fill") {
        const double w = s * 1.1, h = s * 0.98;
        QPainterPath tri;
        tri.moveTo(c.x(), c.y() - h / 2);
        tri.lineTo(c.x() + w / 2, c.y() + h / 2);
        tri.lineTo(c.x() - w / 2, c.y() + h / 2);
        tri.closeSubpath();
        p.setPen(QPen(color, line, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(color);
        p.drawPath(tri);
        p.setPen(QPen(Qt::black, line * 1.1, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(c.x(), c.y() - h * 0.12), QPointF(c.x(), c.y() + h * 0.18));
        p.drawPoint(QPointF(c.x(), c.y() + h * 0.34));
    } else if (name == "pause.fill") {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        const double bw = s * 0.26, bh = s * 0.82, gap = s * 0.2;
        p.drawRoundedRect(QRectF(c.x() - gap / 2 - bw, c.y() - bh / 2, bw, bh), bw * 0.3, bw * 0.3);
        p.drawRoundedRect(QRectF(c.x() + gap / 2, c.y() - bh / 2, bw, bh), bw * 0.3, bw * 0.3);
    } else if (name == "play.fill") {
        const double h = s * 0.86;
        QPainterPath tri;
        tri.moveTo(c.x() - h * 0.36, c.y() - h / 2);
        tri.lineTo(c.x() + h * 0.5, c.y());
        tri.lineTo(c.x() - h * 0.36, c.y() + h / 2);
        tri.closeSubpath();
        p.setPen(QPen(color, line * 0.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(color);
        p.drawPath(tri);
    } else if (name == "arrow.counterclockwise") {
        const double r = s * 0.42;
        const QRectF circle(c.x() - r, c.y() - r, 2 * r, 2 * r);
        // From the top, round clockwise three quarters, the arrowhead at the top pointing left.
        p.drawArc(circle, 90 * 16, -290 * 16);
        const QPointF tip(c.x() - r * 0.05, c.y() - r);
        QPainterPath head;
        head.moveTo(tip + QPointF(r * 0.45, -r * 0.38));
        head.lineTo(tip);
        head.lineTo(tip + QPointF(r * 0.45, r * 0.38));
        p.drawPath(head);
    } else if (name == "trash") {
        const double w = s * 0.7, h = s * 0.78, top = c.y() - h / 2 + s * 0.1;
        p.drawLine(QPointF(c.x() - w / 2 - s * 0.1, top), QPointF(c.x() + w / 2 + s * 0.1, top));
        p.drawLine(QPointF(c.x() - s * 0.14, top - s * 0.12), QPointF(c.x() + s * 0.14, top - s * 0.12));
        QPainterPath can;
        can.moveTo(c.x() - w / 2, top);
        can.lineTo(c.x() - w / 2 + s * 0.06, c.y() + h / 2);
        can.lineTo(c.x() + w / 2 - s * 0.06, c.y() + h / 2);
        can.lineTo(c.x() + w / 2, top);
        p.drawPath(can);
        p.drawLine(QPointF(c.x() - s * 0.12, top + s * 0.18), QPointF(c.x() - s * 0.12, c.y() + h / 2 - s * 0.14));
        p.drawLine(QPointF(c.x() + s * 0.12, top + s * 0.18), QPointF(c.x() + s * 0.12, c.y() + h / 2 - s * 0.14));
    } else if (name == "xmark") {
        const double r = s * 0.36;
        p.setPen(QPen(color, std::max(1.3, s * 0.18), Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(c.x() - r, c.y() - r), QPointF(c.x() + r, c.y() + r));
        p.drawLine(QPointF(c.x() + r, c.y() - r), QPointF(c.x() - r, c.y() + r));
    } else if (name == "slider.horizontal.3") {
        const double w = s * 1.0;
        const double knobs[3] = {0.3, -0.25, 0.1};
        for (int i = -1; i <= 1; ++i) {
            const double y = c.y() + i * s * 0.34;
            p.drawLine(QPointF(c.x() - w / 2, y), QPointF(c.x() + w / 2, y));
            p.setBrush(color);
            p.drawEllipse(QPointF(c.x() + knobs[i + 1] * w, y), s * 0.11, s * 0.11);
            p.setBrush(Qt::NoBrush);
        }
    }
    p.restore();
}

}  // namespace qm
