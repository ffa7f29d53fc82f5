#include "app/look/timeline_symbols.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

#include <cmath>

namespace qm {

namespace {

// Each symbol is drawn into a square of side 1 (x right, y down), then scaled.
using Drawer = void (*)(QPainter&, const QColor&);

QPen line(const QColor& c, double width = 0.11) {
    QPen pen(c, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

void magnifier(QPainter& p, const QColor& c, double r = 0.32) {
    p.setPen(line(c));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(0.42, 0.42), r, r);
    p.drawLine(QPointF(0.42 + r * 0.72, 0.42 + r * 0.72), QPointF(0.94, 0.94));
}

void film(QPainter& p, const QColor& c) {
    p.setPen(line(c, 0.09));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(0.12, 0.08, 0.76, 0.84), 0.1, 0.1);
    p.drawLine(QPointF(0.3, 0.08), QPointF(0.3, 0.92));
    p.drawLine(QPointF(0.7, 0.08), QPointF(0.7, 0.92));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    for (double y : {0.2, 0.4, 0.6, 0.8}) {
        p.drawRect(QRectF(0.16, y - 0.04, 0.1, 0.08));
        p.drawRect(QRectF(0.74, y - 0.04, 0.1, 0.08));
    }
}

void plusMagnifier(QPainter& p, const QColor& c) {
    magnifier(p, c);
    p.drawLine(QPointF(0.28, 0.42), QPointF(0.56, 0.42));
    p.drawLine(QPointF(0.42, 0.28), QPointF(0.42, 0.56));
}

void circleMagnifier(QPainter& p, const QColor& c) {
    p.setPen(line(c, 0.09));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(0.5, 0.5), 0.44, 0.44);
    p.drawEllipse(QPointF(0.45, 0.45), 0.16, 0.16);
    p.drawLine(QPointF(0.57, 0.57), QPointF(0.72, 0.72));
}

void person(QPainter& p, const QColor& c) {
    p.setPen(line(c, 0.09));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(0.06, 0.14, 0.88, 0.72), 0.12, 0.12);
    p.drawEllipse(QPointF(0.5, 0.42), 0.12, 0.12);
    QPainterPath shoulders;
    shoulders.moveTo(0.26, 0.86);
    shoulders.cubicTo(0.3, 0.62, 0.7, 0.62, 0.74, 0.86);
    p.drawPath(shoulders);
}

void eyeSlash(QPainter& p, const QColor& c) {
    p.setPen(line(c, 0.09));
    p.setBrush(Qt::NoBrush);
    QPainterPath eye;
    eye.moveTo(0.06, 0.5);
    eye.cubicTo(0.3, 0.14, 0.7, 0.14, 0.94, 0.5);
    eye.cubicTo(0.7, 0.86, 0.3, 0.86, 0.06, 0.5);
    p.drawPath(eye);
    p.drawEllipse(QPointF(0.5, 0.5), 0.12, 0.12);
    p.drawLine(QPointF(0.14, 0.1), QPointF(0.86, 0.9));
}

void numberCircle(QPainter& p, const QColor& c) {
    p.setPen(line(c, 0.08));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(0.5, 0.5), 0.44, 0.44);
    p.drawLine(QPointF(0.42, 0.28), QPointF(0.36, 0.72));
    p.drawLine(QPointF(0.64, 0.28), QPointF(0.58, 0.72));
    p.drawLine(QPointF(0.28, 0.42), QPointF(0.72, 0.42));
    p.drawLine(QPointF(0.26, 0.58), QPointF(0.7, 0.58));
}

void keyboard(QPainter& p, const QColor& c) {
    p.setPen(line(c, 0.08));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(0.04, 0.2, 0.92, 0.6), 0.1, 0.1);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    for (int i = 0; i < 5; ++i) {
        p.drawRect(QRectF(0.16 + i * 0.145, 0.32, 0.09, 0.09));
        p.drawRect(QRectF(0.16 + i * 0.145, 0.46, 0.09, 0.09));
    }
    p.drawRect(QRectF(0.3, 0.61, 0.4, 0.07));
}

void scissors(QPainter& p, const QColor& c) {
    p.setPen(line(c, 0.1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(0.24, 0.74), 0.14, 0.14);
    p.drawEllipse(QPointF(0.76, 0.74), 0.14, 0.14);
    p.drawLine(QPointF(0.34, 0.64), QPointF(0.8, 0.08));
    p.drawLine(QPointF(0.66, 0.64), QPointF(0.2, 0.08));
}

void star(QPainter& p, QPointF centre, double r) {
    QPainterPath s;
    s.moveTo(centre.x(), centre.y() - r);
    s.quadTo(centre, QPointF(centre.x() + r, centre.y()));
    s.quadTo(centre, QPointF(centre.x(), centre.y() + r));
    s.quadTo(centre, QPointF(centre.x() - r, centre.y()));
    s.quadTo(centre, QPointF(centre.x(), centre.y() - r));
    p.drawPath(s);
}

void sparkles(QPainter& p, const QColor& c) {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    star(p, {0.42, 0.56}, 0.38);
    star(p, {0.8, 0.2}, 0.17);
}

void cursorSlash(QPainter& p, const QColor& c) {
    p.setPen(line(c, 0.08));
    p.setBrush(Qt::NoBrush);
    QPainterPath arrow;
    arrow.moveTo(0.26, 0.1);
    arrow.lineTo(0.26, 0.78);
    arrow.lineTo(0.42, 0.62);
    arrow.lineTo(0.54, 0.88);
    arrow.lineTo(0.64, 0.83);
    arrow.lineTo(0.52, 0.58);
    arrow.lineTo(0.74, 0.58);
    arrow.closeSubpath();
    p.drawPath(arrow);
    p.drawLine(QPointF(0.08, 0.12), QPointF(0.9, 0.94));
}

void scribble(QPainter& p, const QColor& c) {
    p.setPen(line(c, 0.1));
    p.setBrush(Qt::NoBrush);
    QPainterPath s;
    s.moveTo(0.08, 0.7);
    s.cubicTo(0.2, 0.1, 0.4, 0.1, 0.4, 0.5);
    s.cubicTo(0.4, 0.9, 0.62, 0.9, 0.66, 0.5);
    s.cubicTo(0.7, 0.15, 0.88, 0.2, 0.92, 0.36);
    p.drawPath(s);
}

void lightMax(QPainter& p, const QColor& c) {
    p.setPen(line(c, 0.09));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(0.5, 0.5), 0.18, 0.18);
    for (int i = 0; i < 8; ++i) {
        const double a = i * M_PI / 4;
        p.drawLine(QPointF(0.5 + 0.3 * std::cos(a), 0.5 + 0.3 * std::sin(a)),
                   QPointF(0.5 + 0.44 * std::cos(a), 0.5 + 0.44 * std::sin(a)));
    }
}

void textBubble(QPainter& p, const QColor& c) {
    p.setPen(line(c, 0.08));
    p.setBrush(Qt::NoBrush);
    QPainterPath b;
    b.addRoundedRect(QRectF(0.06, 0.12, 0.88, 0.6), 0.14, 0.14);
    p.drawPath(b);
    p.drawLine(QPointF(0.26, 0.72), QPointF(0.2, 0.92));
    p.drawLine(QPointF(0.2, 0.92), QPointF(0.42, 0.72));
    p.drawLine(QPointF(0.22, 0.34), QPointF(0.78, 0.34));
    p.drawLine(QPointF(0.22, 0.5), QPointF(0.6, 0.5));
}

void dashedRectangle(QPainter& p, const QColor& c) {
    QPen pen = line(c, 0.08);
    pen.setDashPattern({1.2, 1.2});
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(0.08, 0.18, 0.84, 0.64), 0.08, 0.08);
}

void arrowUpLeft(QPainter& p, const QColor& c) {
    p.setPen(line(c, 0.11));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(0.86, 0.86), QPointF(0.16, 0.16));
    p.drawLine(QPointF(0.16, 0.16), QPointF(0.16, 0.6));
    p.drawLine(QPointF(0.16, 0.16), QPointF(0.6, 0.16));
}

void plus(QPainter& p, const QColor& c) {
    p.setPen(line(c, 0.14));
    p.drawLine(QPointF(0.5, 0.12), QPointF(0.5, 0.88));
    p.drawLine(QPointF(0.12, 0.5), QPointF(0.88, 0.5));
}

Drawer drawerFor(const QString& name) {
    static const std::map<QString, Drawer> drawers{
        {"film", film},
        {"plus.magnifyingglass", plusMagnifier},
        {"magnifyingglass.circle", circleMagnifier},
        {"person.crop.rectangle", person},
        {"eye.slash", eyeSlash},
        {"number.circle", numberCircle},
        {"keyboard", keyboard},
        {"scissors", scissors},
        {"sparkles", sparkles},
        {"cursorarrow.slash", cursorSlash},
        {"scribble", scribble},
        {"light.max", lightMax},
        {"text.bubble", textBubble},
        {"rectangle.dashed", dashedRectangle},
        {"arrow.up.left", arrowUpLeft},
        {"plus", plus},
    };
    auto it = drawers.find(name);
    return it == drawers.end() ? nullptr : it->second;
}

}  // namespace

QImage drawTimelineSymbol(const QString& name, double pointSize, const QColor& color, double scale) {
    static const QRegularExpression numbered(R"(^(\d{1,2})\.circle\.fill$)");
    const auto match = numbered.match(name);
    const Drawer drawer = drawerFor(name);
    if (!drawer && !(match.hasMatch() && match.captured(1).toInt() <= 50)) return {};

    const double side = pointSize * 1.15;  // a symbol is a little taller than its point size
    const int pixels = std::max(1, int(std::ceil(side * scale)));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    if (drawer) {
        p.scale(pixels, pixels);
        drawer(p, color);
    } else {
        // A filled disc with its number cut out.
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QRectF(0, 0, pixels, pixels));
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        QFont font;
        font.setBold(true);
        font.setPixelSize(std::max(1, int(pixels * (match.captured(1).size() > 1 ? 0.5 : 0.62))));
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(QRectF(0, 0, pixels, pixels), Qt::AlignCenter, match.captured(1));
    }
    p.end();
    image.setDevicePixelRatio(scale);
    return image;
}

QImage TimelineSymbolCache::symbol(const QString& name, double pointSize, const QColor& color, double scale) {
    const QString key = name + "-" + QString::number(pointSize, 'f', 1) + "-" + color.name(QColor::HexArgb) + "-" +
                        QString::number(scale);
    if (auto it = images_.find(key); it != images_.end()) return it->second;
    QImage image = drawTimelineSymbol(name, pointSize, color, scale);
    if (!image.isNull()) images_.emplace(key, image);
    return image;
}

}  // namespace qm
