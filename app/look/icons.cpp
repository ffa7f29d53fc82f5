#include "app/look/icons.hpp"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QDir>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <utility>

// The palette still lives with the shell; it joins this room with the rest of the look.
#include "app/look/theme.hpp"
#include "core/settings/settings_paths.hpp"

namespace qm {

namespace {

QPointF at(const QRectF& b, double x, double y) { return {b.left() + x * b.width(), b.top() + y * b.height()}; }

}  // namespace

void paintIcon(QPainter& p, const QRectF& b, Icon icon, const QColor& color) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const double w = std::max(1.2, b.width() / 12.0);
    QPen pen(color, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    auto fillPath = [&](const QPainterPath& path) {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawPath(path);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
    };
    // A closed outline through points given in the box's fractions.
    auto outline = [&](std::initializer_list<std::pair<double, double>> points) {
        QPolygonF polygon;
        for (const auto& [x, y] : points) polygon << at(b, x, y);
        QPainterPath path;
        path.addPolygon(polygon);
        path.closeSubpath();
        return path;
    };
    auto triangle = [&](double x0, double x1, bool right) {
        QPainterPath path;
        if (right) {
            path.moveTo(at(b, x0, 0.18));
            path.lineTo(at(b, x1, 0.5));
            path.lineTo(at(b, x0, 0.82));
        } else {
            path.moveTo(at(b, x1, 0.18));
            path.lineTo(at(b, x0, 0.5));
            path.lineTo(at(b, x1, 0.82));
        }
        path.closeSubpath();
        fillPath(path);
    };
    auto magnifier = [&](bool plus, bool minus) {
        const QPointF c = at(b, 0.42, 0.42);
        const double r = b.width() * 0.28;
        p.drawEllipse(c, r, r);
        p.drawLine(at(b, 0.63, 0.63), at(b, 0.88, 0.88));
        if (plus || minus) p.drawLine(QPointF(c.x() - r * 0.5, c.y()), QPointF(c.x() + r * 0.5, c.y()));
        if (plus) p.drawLine(QPointF(c.x(), c.y() - r * 0.5), QPointF(c.x(), c.y() + r * 0.5));
    };
    // An eye centred at (cx, cy), `half` of the box wide each side, with a pupil of radius `pupil`.
    auto eye = [&](double cx, double cy, double half, double pupil) {
        QPainterPath lids;
        lids.moveTo(at(b, cx - half, cy));
        lids.quadTo(at(b, cx, cy - half * 0.95), at(b, cx + half, cy));
        lids.quadTo(at(b, cx, cy + half * 0.95), at(b, cx - half, cy));
        p.drawPath(lids);
        p.drawEllipse(at(b, cx, cy), b.width() * pupil, b.width() * pupil);
    };
    auto chevron = [&](double y, bool down) {
        const double dy = down ? 0.14 : -0.14;
        p.drawPolyline(QPolygonF{at(b, 0.3, y - dy), at(b, 0.5, y + dy), at(b, 0.7, y - dy)});
    };
    switch (icon) {
    case Icon::play: triangle(0.28, 0.82, true); break;
    case Icon::pause: {
        QPainterPath path;
        path.addRoundedRect(QRectF(at(b, 0.25, 0.2), at(b, 0.42, 0.8)), 1, 1);
        path.addRoundedRect(QRectF(at(b, 0.58, 0.2), at(b, 0.75, 0.8)), 1, 1);
        fillPath(path);
        break;
    }
    case Icon::previous:
        triangle(0.3, 0.8, false);
        p.drawLine(at(b, 0.22, 0.2), at(b, 0.22, 0.8));
        break;
    case Icon::next:
        triangle(0.2, 0.7, true);
        p.drawLine(at(b, 0.78, 0.2), at(b, 0.78, 0.8));
        break;
    case Icon::undo:
    case Icon::redo: {
        const bool undo = icon == Icon::undo;
        QPainterPath path;
        const double s = undo ? 1 : -1;
        auto x = [&](double v) { return undo ? v : 1 - v; };
        path.moveTo(at(b, x(0.25), 0.38));
        path.lineTo(at(b, x(0.62), 0.38));
        path.cubicTo(at(b, x(0.9), 0.38), at(b, x(0.9), 0.8), at(b, x(0.6), 0.8));
        path.lineTo(at(b, x(0.4), 0.8));
        p.drawPath(path);
        p.drawPolyline(QPolygonF{at(b, x(0.42), 0.2), at(b, x(0.24), 0.38), at(b, x(0.42), 0.56)});
        (void)s;
        break;
    }
    case Icon::trash:
        p.drawLine(at(b, 0.18, 0.28), at(b, 0.82, 0.28));
        p.drawPolyline(QPolygonF{at(b, 0.4, 0.28), at(b, 0.42, 0.16), at(b, 0.58, 0.16), at(b, 0.6, 0.28)});
        p.drawPolyline(QPolygonF{at(b, 0.27, 0.28), at(b, 0.32, 0.86), at(b, 0.68, 0.86), at(b, 0.73, 0.28)});
        p.drawLine(at(b, 0.44, 0.42), at(b, 0.44, 0.72));
        p.drawLine(at(b, 0.56, 0.42), at(b, 0.56, 0.72));
        break;
    case Icon::command: {
        const double r = b.width() * 0.12;
        for (auto [cx, cy] : {std::pair{0.3, 0.3}, {0.7, 0.3}, {0.3, 0.7}, {0.7, 0.7}}) p.drawEllipse(at(b, cx, cy), r, r);
        p.drawRect(QRectF(at(b, 0.3, 0.3), at(b, 0.7, 0.7)));
        break;
    }
    case Icon::scissors: {
        const double r = b.width() * 0.13;
        p.drawEllipse(at(b, 0.27, 0.72), r, r);
        p.drawEllipse(at(b, 0.73, 0.72), r, r);
        p.drawLine(at(b, 0.35, 0.62), at(b, 0.72, 0.14));
        p.drawLine(at(b, 0.65, 0.62), at(b, 0.28, 0.14));
        break;
    }
    case Icon::zoom:
    case Icon::zoomIn: magnifier(true, false); break;
    case Icon::zoomOut: magnifier(false, true); break;
    case Icon::lens:
        p.drawEllipse(at(b, 0.5, 0.5), b.width() * 0.38, b.width() * 0.38);
        p.drawEllipse(at(b, 0.46, 0.46), b.width() * 0.15, b.width() * 0.15);
        p.drawLine(at(b, 0.56, 0.56), at(b, 0.68, 0.68));
        break;
    case Icon::mask:
        eye(0.5, 0.5, 0.4, 0.11);
        p.drawLine(at(b, 0.18, 0.15), at(b, 0.82, 0.85));
        break;
    case Icon::highlight: {
        const QPointF c = at(b, 0.5, 0.5);
        p.drawEllipse(c, b.width() * 0.17, b.width() * 0.17);
        for (int i = 0; i < 8; ++i) {
            const double a = i * M_PI / 4;
            const double r0 = b.width() * 0.29, r1 = b.width() * 0.42;
            p.drawLine(QPointF(c.x() + r0 * std::cos(a), c.y() + r0 * std::sin(a)),
                       QPointF(c.x() + r1 * std::cos(a), c.y() + r1 * std::sin(a)));
        }
        break;
    }
    case Icon::layout:
        p.drawRoundedRect(QRectF(at(b, 0.1, 0.2), at(b, 0.9, 0.8)), 2, 2);
        p.drawEllipse(at(b, 0.5, 0.42), b.width() * 0.1, b.width() * 0.1);
        p.drawArc(QRectF(at(b, 0.32, 0.58), at(b, 0.68, 0.9)), 0, 180 * 16);
        break;
    case Icon::callout: {
        p.drawEllipse(at(b, 0.5, 0.5), b.width() * 0.4, b.width() * 0.4);
        QFont font = p.font();
        font.setPixelSize(static_cast<int>(b.height() * 0.55));
        font.setBold(true);
        p.setFont(font);
        p.drawText(b, Qt::AlignCenter, "1");
        break;
    }
    case Icon::tidy:
        p.drawLine(at(b, 0.15, 0.85), at(b, 0.62, 0.38));
        for (auto [cx, cy, s] : {std::tuple{0.72, 0.25, 0.14}, {0.35, 0.2, 0.08}, {0.82, 0.62, 0.08}}) {
            const QPointF c = at(b, cx, cy);
            const double r = b.width() * s;
            p.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
            p.drawLine(QPointF(c.x(), c.y() - r), QPointF(c.x(), c.y() + r));
        }
        break;
    case Icon::waveform: {
        const double heights[] = {0.2, 0.45, 0.7, 0.35, 0.55, 0.25};
        for (int i = 0; i < 6; ++i) {
            const double x = 0.14 + i * 0.144;
            p.drawLine(at(b, x, 0.5 - heights[i] / 2), at(b, x, 0.5 + heights[i] / 2));
        }
        break;
    }
    case Icon::aspect:
        p.drawRoundedRect(QRectF(at(b, 0.08, 0.22), at(b, 0.92, 0.78)), 2, 2);
        p.drawPolyline(QPolygonF{at(b, 0.22, 0.5), at(b, 0.22, 0.34), at(b, 0.36, 0.34)});
        p.drawPolyline(QPolygonF{at(b, 0.78, 0.5), at(b, 0.78, 0.66), at(b, 0.64, 0.66)});
        break;
    case Icon::crop:
        p.drawPolyline(QPolygonF{at(b, 0.28, 0.08), at(b, 0.28, 0.72), at(b, 0.92, 0.72)});
        p.drawPolyline(QPolygonF{at(b, 0.08, 0.28), at(b, 0.72, 0.28), at(b, 0.72, 0.92)});
        break;
    case Icon::gauge:
        p.drawArc(QRectF(at(b, 0.1, 0.2), at(b, 0.9, 1.0)), 0, 180 * 16);
        p.drawLine(at(b, 0.5, 0.6), at(b, 0.66, 0.36));
        break;
    case Icon::chevronDown: chevron(0.5, true); break;
    case Icon::chevronUpDown:
        chevron(0.32, false);
        chevron(0.68, true);
        break;
    case Icon::chevronLeft:
        p.drawPolyline(QPolygonF{at(b, 0.62, 0.2), at(b, 0.36, 0.5), at(b, 0.62, 0.8)});
        break;
    case Icon::exportArrow:
        p.drawLine(at(b, 0.5, 0.12), at(b, 0.5, 0.66));
        p.drawPolyline(QPolygonF{at(b, 0.26, 0.44), at(b, 0.5, 0.68), at(b, 0.74, 0.44)});
        p.drawLine(at(b, 0.18, 0.88), at(b, 0.82, 0.88));
        break;
    case Icon::presets:
        for (double y : {0.3, 0.5, 0.7}) {
            QPolygonF layer{at(b, 0.5, y - 0.15), at(b, 0.9, y), at(b, 0.5, y + 0.15), at(b, 0.1, y)};
            p.drawPolygon(layer);
        }
        break;
    case Icon::info: {
        p.drawEllipse(at(b, 0.5, 0.5), b.width() * 0.42, b.width() * 0.42);
        p.drawLine(at(b, 0.5, 0.45), at(b, 0.5, 0.72));
        QPainterPath dot;
        dot.addEllipse(at(b, 0.5, 0.3), w * 0.8, w * 0.8);
        fillPath(dot);
        break;
    }
    case Icon::close:
        p.drawLine(at(b, 0.25, 0.25), at(b, 0.75, 0.75));
        p.drawLine(at(b, 0.75, 0.25), at(b, 0.25, 0.75));
        break;
    case Icon::check:
        p.drawPolyline(QPolygonF{at(b, 0.18, 0.52), at(b, 0.42, 0.76), at(b, 0.84, 0.26)});
        break;
    case Icon::warning: {
        p.drawPath(outline({{0.5, 0.1}, {0.92, 0.86}, {0.08, 0.86}}));
        p.drawLine(at(b, 0.5, 0.38), at(b, 0.5, 0.6));
        QPainterPath dot;
        dot.addEllipse(at(b, 0.5, 0.73), w * 0.75, w * 0.75);
        fillPath(dot);
        break;
    }
    case Icon::sparkle: {
        QPainterPath star;
        const QPointF c = at(b, 0.5, 0.5);
        const double r = b.width() * 0.44, k = b.width() * 0.1;
        star.moveTo(c.x(), c.y() - r);
        star.quadTo(c.x() + k * 0.4, c.y() - k * 0.4, c.x() + r, c.y());
        star.quadTo(c.x() + k * 0.4, c.y() + k * 0.4, c.x(), c.y() + r);
        star.quadTo(c.x() - k * 0.4, c.y() + k * 0.4, c.x() - r, c.y());
        star.quadTo(c.x() - k * 0.4, c.y() - k * 0.4, c.x(), c.y() - r);
        fillPath(star);
        break;
    }
    case Icon::record: {
        p.drawEllipse(at(b, 0.5, 0.5), b.width() * 0.4, b.width() * 0.4);
        QPainterPath dot;
        dot.addEllipse(at(b, 0.5, 0.5), b.width() * 0.22, b.width() * 0.22);
        fillPath(dot);
        break;
    }
    case Icon::stop: {
        QPainterPath square;
        square.addRoundedRect(QRectF(at(b, 0.22, 0.22), at(b, 0.78, 0.78)), w, w);
        fillPath(square);
        break;
    }
    case Icon::chevronRight:
        p.drawPolyline(QPolygonF{at(b, 0.38, 0.2), at(b, 0.64, 0.5), at(b, 0.38, 0.8)});
        break;
    case Icon::background: {
        p.drawRoundedRect(QRectF(at(b, 0.08, 0.16), at(b, 0.92, 0.84)), 2, 2);
        p.drawRect(QRectF(at(b, 0.26, 0.32), at(b, 0.74, 0.68)));
        break;
    }
    case Icon::cursor: {
        p.drawPath(outline({{0.24, 0.1}, {0.8, 0.58}, {0.52, 0.6}, {0.66, 0.88}, {0.56, 0.92}, {0.42, 0.64}, {0.24, 0.8}}));
        break;
    }
    case Icon::camera: {
        p.drawRoundedRect(QRectF(at(b, 0.06, 0.28), at(b, 0.66, 0.76)), 2, 2);
        p.drawPolygon(QPolygonF{at(b, 0.66, 0.46), at(b, 0.94, 0.3), at(b, 0.94, 0.74), at(b, 0.66, 0.58)});
        break;
    }
    case Icon::captions: {
        p.drawRoundedRect(QRectF(at(b, 0.06, 0.18), at(b, 0.94, 0.82)), 2, 2);
        p.drawLine(at(b, 0.22, 0.56), at(b, 0.52, 0.56));
        p.drawLine(at(b, 0.62, 0.56), at(b, 0.78, 0.56));
        p.drawLine(at(b, 0.22, 0.68), at(b, 0.36, 0.68));
        p.drawLine(at(b, 0.46, 0.68), at(b, 0.78, 0.68));
        break;
    }
    case Icon::music: {
        p.drawPolyline(QPolygonF{at(b, 0.36, 0.74), at(b, 0.36, 0.18), at(b, 0.84, 0.1), at(b, 0.84, 0.66)});
        QPainterPath heads;
        heads.addEllipse(at(b, 0.25, 0.76), b.width() * 0.12, b.width() * 0.09);
        heads.addEllipse(at(b, 0.73, 0.68), b.width() * 0.12, b.width() * 0.09);
        fillPath(heads);
        break;
    }
    case Icon::keyboard: {
        p.drawRoundedRect(QRectF(at(b, 0.06, 0.24), at(b, 0.94, 0.78)), 2, 2);
        QPainterPath keys;
        const double k = b.width() * 0.07;
        for (double y : {0.4, 0.52}) {
            for (double x : {0.22, 0.38, 0.54, 0.7}) keys.addRect(QRectF(at(b, x, y) - QPointF(k / 2, k / 2), QSizeF(k, k)));
        }
        fillPath(keys);
        p.drawLine(at(b, 0.3, 0.66), at(b, 0.7, 0.66));
        break;
    }
    case Icon::animation: {
        for (double y : {0.3, 0.5, 0.7}) {
            QPainterPath wave;
            wave.moveTo(at(b, 0.1, y));
            wave.cubicTo(at(b, 0.3, y - 0.12), at(b, 0.4, y + 0.12), at(b, 0.6, y));
            wave.cubicTo(at(b, 0.7, y - 0.08), at(b, 0.8, y - 0.04), at(b, 0.9, y));
            p.drawPath(wave);
        }
        break;
    }
    case Icon::publish: {
        for (double y : {0.28, 0.5, 0.72}) {
            QPainterPath dot;
            dot.addEllipse(at(b, 0.16, y), w * 0.8, w * 0.8);
            fillPath(dot);
            p.drawLine(at(b, 0.32, y), at(b, 0.88, y));
        }
        break;
    }
    case Icon::film: {
        p.drawRoundedRect(QRectF(at(b, 0.12, 0.14), at(b, 0.88, 0.86)), 2, 2);
        p.drawLine(at(b, 0.3, 0.14), at(b, 0.3, 0.86));
        p.drawLine(at(b, 0.7, 0.14), at(b, 0.7, 0.86));
        QPainterPath holes;
        const double k = b.width() * 0.06;
        for (double x : {0.21, 0.79}) {
            for (double y : {0.3, 0.5, 0.7}) holes.addRect(QRectF(at(b, x, y) - QPointF(k / 2, k / 2), QSizeF(k, k)));
        }
        fillPath(holes);
        break;
    }
    case Icon::chat: {
        QPainterPath bubble;
        bubble.addRoundedRect(QRectF(at(b, 0.08, 0.14), at(b, 0.92, 0.7)), b.width() * 0.14, b.width() * 0.14);
        p.drawPath(bubble);
        p.drawPolyline(QPolygonF{at(b, 0.3, 0.7), at(b, 0.24, 0.9), at(b, 0.48, 0.7)});
        break;
    }
    case Icon::phone: {
        p.drawRoundedRect(QRectF(at(b, 0.28, 0.06), at(b, 0.72, 0.94)), b.width() * 0.08, b.width() * 0.08);
        p.drawLine(at(b, 0.44, 0.84), at(b, 0.56, 0.84));
        break;
    }
    case Icon::playFrame: {
        p.drawRoundedRect(QRectF(at(b, 0.06, 0.18), at(b, 0.94, 0.82)), b.width() * 0.12, b.width() * 0.12);
        fillPath(outline({{0.42, 0.36}, {0.66, 0.5}, {0.42, 0.64}}));
        break;
    }
    case Icon::document: {
        p.drawPolygon(QPolygonF{at(b, 0.2, 0.08), at(b, 0.62, 0.08), at(b, 0.82, 0.28), at(b, 0.82, 0.92),
                                at(b, 0.2, 0.92)});
        p.drawPolyline(QPolygonF{at(b, 0.62, 0.08), at(b, 0.62, 0.28), at(b, 0.82, 0.28)});
        for (double y : {0.46, 0.6, 0.74}) p.drawLine(at(b, 0.32, y), at(b, 0.7, y));
        break;
    }
    case Icon::quote: {
        p.drawRoundedRect(QRectF(at(b, 0.08, 0.2), at(b, 0.92, 0.8)), 2, 2);
        for (double x : {0.36, 0.58}) p.drawLine(at(b, x + 0.06, 0.38), at(b, x, 0.6));
        break;
    }
    case Icon::dashedBox: {
        QPen dashed = pen;
        dashed.setDashPattern({2, 1.6});
        dashed.setCapStyle(Qt::FlatCap);
        p.setPen(dashed);
        p.drawRect(QRectF(at(b, 0.14, 0.2), at(b, 0.86, 0.8)));
        p.setPen(pen);
        break;
    }
    case Icon::palette: {
        // A painter's palette: a round board with a thumb notch and three paint dots.
        QPainterPath board;
        board.addEllipse(QRectF(at(b, 0.1, 0.14), at(b, 0.9, 0.86)));
        QPainterPath notch;
        notch.addEllipse(at(b, 0.66, 0.64), b.width() * 0.1, b.width() * 0.1);
        p.drawPath(board.subtracted(notch));
        QPainterPath dots;
        for (auto [cx, cy] : {std::pair{0.32, 0.38}, {0.5, 0.3}, {0.68, 0.38}}) dots.addEllipse(at(b, cx, cy), w * 0.9, w * 0.9);
        fillPath(dots);
        break;
    }
    case Icon::listNumber: {
        QFont font = p.font();
        font.setPixelSize(std::max(6, static_cast<int>(b.height() * 0.3)));
        font.setBold(true);
        p.setFont(font);
        for (int i = 0; i < 3; ++i) {
            const double y = 0.22 + i * 0.28;
            p.drawText(QRectF(at(b, 0.02, y - 0.15), at(b, 0.3, y + 0.15)), Qt::AlignCenter, QString::number(i + 1));
            p.drawLine(at(b, 0.4, y), at(b, 0.9, y));
        }
        break;
    }
    case Icon::tighten:
        // Two arrows pressing toward a middle line.
        p.drawLine(at(b, 0.5, 0.16), at(b, 0.5, 0.84));
        p.drawLine(at(b, 0.06, 0.5), at(b, 0.38, 0.5));
        p.drawPolyline(QPolygonF{at(b, 0.26, 0.36), at(b, 0.38, 0.5), at(b, 0.26, 0.64)});
        p.drawLine(at(b, 0.94, 0.5), at(b, 0.62, 0.5));
        p.drawPolyline(QPolygonF{at(b, 0.74, 0.36), at(b, 0.62, 0.5), at(b, 0.74, 0.64)});
        break;
    case Icon::viewfinder:
        for (auto [x, y, dx, dy] : {std::tuple{0.12, 0.12, 1, 1}, {0.88, 0.12, -1, 1}, {0.12, 0.88, 1, -1}, {0.88, 0.88, -1, -1}})
            p.drawPolyline(QPolygonF{at(b, x, y + dy * 0.24), at(b, x, y), at(b, x + dx * 0.24, y)});
        p.drawEllipse(at(b, 0.5, 0.5), b.width() * 0.12, b.width() * 0.12);
        break;
    case Icon::curvePath: {
        QPainterPath curve;
        curve.moveTo(at(b, 0.2, 0.2));
        curve.cubicTo(at(b, 0.9, 0.2), at(b, 0.1, 0.8), at(b, 0.8, 0.8));
        p.drawPath(curve);
        QPainterPath ends;
        ends.addEllipse(at(b, 0.2, 0.2), w * 1.1, w * 1.1);
        ends.addEllipse(at(b, 0.8, 0.8), w * 1.1, w * 1.1);
        fillPath(ends);
        break;
    }
    case Icon::eyeWarning:
        eye(0.42, 0.42, 0.36, 0.09);
        p.drawPath(outline({{0.76, 0.56}, {0.96, 0.94}, {0.56, 0.94}}));
        break;
    case Icon::undoCircle:
        p.drawEllipse(at(b, 0.5, 0.5), b.width() * 0.42, b.width() * 0.42);
        p.drawArc(QRectF(at(b, 0.3, 0.36), at(b, 0.7, 0.72)), 180 * 16, -200 * 16);
        p.drawPolyline(QPolygonF{at(b, 0.24, 0.46), at(b, 0.31, 0.56), at(b, 0.4, 0.47)});
        break;
    case Icon::list:
        for (double y : {0.26, 0.5, 0.74}) {
            p.drawLine(at(b, 0.14, y), at(b, 0.86, y));
        }
        break;
    case Icon::crosshair:
        p.drawEllipse(at(b, 0.5, 0.5), b.width() * 0.32, b.width() * 0.32);
        p.drawLine(at(b, 0.5, 0.06), at(b, 0.5, 0.32));
        p.drawLine(at(b, 0.5, 0.68), at(b, 0.5, 0.94));
        p.drawLine(at(b, 0.06, 0.5), at(b, 0.32, 0.5));
        p.drawLine(at(b, 0.68, 0.5), at(b, 0.94, 0.5));
        break;
    case Icon::app: {
        // Designed on an 18-point square with its origin at the bottom left.
        const double s = std::min(b.width(), b.height()) / 18.0;
        const auto rect = [&](double x, double y, double rw, double rh) {
            return QRectF(b.left() + x * s, b.top() + (18.0 - y - rh) * s, rw * s, rh * s);
        };
        p.setPen(QPen(color, 1.6 * s));
        p.drawRoundedRect(rect(1.5, 2.5, 15.0, 13.0), 4.0 * s, 4.0 * s);
        QPainterPath bars;
        bars.addRoundedRect(rect(5.6, 6.7, 2.15, 4.6), 1.075 * s, 1.075 * s);
        bars.addRoundedRect(rect(8.25, 5.2, 2.15, 7.6), 1.075 * s, 1.075 * s);
        bars.addRoundedRect(rect(10.9, 6.7, 2.15, 4.6), 1.075 * s, 1.075 * s);
        fillPath(bars);
        break;
    }
    case Icon::stopDisc:
    case Icon::pauseDisc: {
        const double s = std::min(b.width(), b.height()) / 18.0;
        const auto box = [&](double x, double y, double rw, double rh) {
            return QRectF(b.left() + x * s, b.top() + y * s, rw * s, rh * s);
        };
        QPainterPath disc;
        disc.addEllipse(box(1.5, 1.5, 15, 15));
        if (icon == Icon::stopDisc) {
            fillPath(disc);
            QPainterPath square;
            square.addRoundedRect(box(6.25, 6.25, 5.5, 5.5), 1.2 * s, 1.2 * s);
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::white);
            p.drawPath(square);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
        } else {
            // The bars are cut out of the disc, as a template symbol's are.
            QPainterPath bars;
            bars.addRoundedRect(box(6.3, 5.5, 1.9, 7), 0.8 * s, 0.8 * s);
            bars.addRoundedRect(box(9.8, 5.5, 1.9, 7), 0.8 * s, 0.8 * s);
            fillPath(disc.subtracted(bars));
        }
        break;
    }
    case Icon::hourglass: {
        const double s = std::min(b.width(), b.height()) / 18.0;
        const auto pt = [&](double x, double y) { return QPointF(b.left() + x * s, b.top() + y * s); };
        p.setPen(QPen(color, 1.5 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(pt(4.5, 2.5), pt(13.5, 2.5));
        p.drawLine(pt(4.5, 15.5), pt(13.5, 15.5));
        p.drawPolygon(QPolygonF{pt(5.5, 2.5), pt(12.5, 2.5), pt(9, 9), pt(12.5, 15.5), pt(5.5, 15.5), pt(9, 9)});
        QPainterPath sand;
        sand.addPolygon(QPolygonF{pt(6.8, 15), pt(11.2, 15), pt(9, 11.5)});
        sand.closeSubpath();
        fillPath(sand);
        break;
    }
    case Icon::sourceDisplay:
    case Icon::sourceWindow:
    case Icon::sourceArea:
    case Icon::sourceDevice:
    case Icon::cameraOn:
    case Icon::cameraOff:
    case Icon::microphoneOn:
    case Icon::microphoneOff:
    case Icon::speakerOn:
    case Icon::speakerOff: {
        // Drawn on a grid of 26 units about the centre, with a lighter line than the rest of the set.
        const double s = b.width() / 26.0;
        const QPointF c = b.center();
        const auto pt = [&](double x, double y) { return QPointF(c.x() + x * s, c.y() + y * s); };
        const auto box = [&](double x, double y, double w, double h) { return QRectF(pt(x, y), QSizeF(w * s, h * s)); };
        QPen line(color, 1.6 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(line);
        const bool on = icon == Icon::cameraOn || icon == Icon::microphoneOn || icon == Icon::speakerOn;
        if (on) p.setBrush(color);
        switch (icon) {
        case Icon::sourceDisplay:
            p.drawRoundedRect(box(-10, -8, 20, 13), 2.5 * s, 2.5 * s);
            p.drawLine(pt(-5, 9), pt(5, 9));
            p.drawLine(pt(0, 5), pt(0, 9));
            break;
        case Icon::sourceWindow:
            p.drawRoundedRect(box(-10, -8, 20, 16), 2.5 * s, 2.5 * s);
            p.drawLine(pt(-10, -3), pt(10, -3));
            break;
        case Icon::sourceArea: {
            QPen dashed = line;
            dashed.setDashPattern({2.0, 2.0});
            p.setPen(dashed);
            p.drawRect(box(-9, -7, 18, 14));
            break;
        }
        case Icon::sourceDevice:
            p.drawRoundedRect(box(-6, -10, 12, 20), 2.5 * s, 2.5 * s);
            p.drawLine(pt(-2, 7), pt(2, 7));
            break;
        case Icon::cameraOn:
        case Icon::cameraOff:
            p.drawRoundedRect(box(-10, -6, 14, 12), 2.5 * s, 2.5 * s);
            p.drawPolygon(QPolygonF{pt(5, -1), pt(10, -5), pt(10, 5), pt(5, 1)});
            break;
        case Icon::microphoneOn:
        case Icon::microphoneOff:
            p.drawRoundedRect(box(-3.5, -10, 7, 12), 3.5 * s, 3.5 * s);
            p.setBrush(Qt::NoBrush);
            p.drawArc(box(-7, -6, 14, 12), 180 * 16, 180 * 16);
            p.drawLine(pt(0, 6), pt(0, 10));
            break;
        default:
            p.drawPolygon(QPolygonF{pt(-10, -3), pt(-6, -3), pt(-1, -8), pt(-1, 8), pt(-6, 3), pt(-10, 3)});
            p.setBrush(Qt::NoBrush);
            if (on) {
                p.drawArc(box(-5, -5, 10, 10), -50 * 16, 100 * 16);
                p.drawArc(box(-9, -9, 18, 18), -50 * 16, 100 * 16);
            }
            break;
        }
        // An input that is off carries a slash.
        if (icon == Icon::cameraOff || icon == Icon::microphoneOff || icon == Icon::speakerOff)
            p.drawLine(pt(-10, -10), pt(10, 10));
        break;
    }
    case Icon::display:
        p.drawRoundedRect(QRectF(at(b, 0.08, 0.14), at(b, 0.92, 0.7)), 2, 2);
        p.drawLine(at(b, 0.5, 0.7), at(b, 0.5, 0.86));
        p.drawLine(at(b, 0.3, 0.88), at(b, 0.7, 0.88));
        break;
    case Icon::microphone: {
        QPainterPath capsule;
        capsule.addRoundedRect(QRectF(at(b, 0.36, 0.06), at(b, 0.64, 0.58)), b.width() * 0.14, b.width() * 0.14);
        fillPath(capsule);
        p.drawArc(QRectF(at(b, 0.22, 0.2), at(b, 0.78, 0.74)), 180 * 16, 180 * 16);
        p.drawLine(at(b, 0.5, 0.74), at(b, 0.5, 0.92));
        break;
    }
    case Icon::cornerTopLeft:
    case Icon::cornerTopRight:
    case Icon::cornerBottomLeft:
    case Icon::cornerBottomRight: {
        p.drawRoundedRect(QRectF(at(b, 0.1, 0.18), at(b, 0.9, 0.82)), 2, 2);
        const bool left = icon == Icon::cornerTopLeft || icon == Icon::cornerBottomLeft;
        const bool top = icon == Icon::cornerTopLeft || icon == Icon::cornerTopRight;
        QPainterPath mark;
        const double x = left ? 0.2 : 0.54, y = top ? 0.28 : 0.5;
        mark.addRoundedRect(QRectF(at(b, x, y), at(b, x + 0.26, y + 0.22)), 1, 1);
        fillPath(mark);
        break;
    }
    case Icon::arrowUpLeft:
        p.drawLine(at(b, 0.24, 0.24), at(b, 0.8, 0.8));
        p.drawPolyline(QPolygonF{at(b, 0.24, 0.58), at(b, 0.24, 0.24), at(b, 0.58, 0.24)});
        break;
    case Icon::cursorOff:
        p.drawPath(outline({{0.26, 0.1}, {0.26, 0.78}, {0.42, 0.62}, {0.54, 0.88}, {0.64, 0.83}, {0.52, 0.58}, {0.74, 0.58}}));
        p.drawLine(at(b, 0.08, 0.12), at(b, 0.9, 0.94));
        break;
    case Icon::scribble: {
        QPainterPath line;
        line.moveTo(at(b, 0.08, 0.7));
        line.cubicTo(at(b, 0.2, 0.1), at(b, 0.4, 0.1), at(b, 0.4, 0.5));
        line.cubicTo(at(b, 0.4, 0.9), at(b, 0.62, 0.9), at(b, 0.66, 0.5));
        line.cubicTo(at(b, 0.7, 0.15), at(b, 0.88, 0.2), at(b, 0.92, 0.36));
        p.drawPath(line);
        break;
    }
    case Icon::plus:
        p.setPen(QPen(color, std::max(1.2, b.width() * 0.14), Qt::SolidLine, Qt::RoundCap));
        p.drawLine(at(b, 0.5, 0.12), at(b, 0.5, 0.88));
        p.drawLine(at(b, 0.12, 0.5), at(b, 0.88, 0.5));
        break;
    }
    p.restore();
}


QPixmap iconPixmap(Icon icon, int size, const QColor& color) {
    constexpr qreal ratio = 2;
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    paintIcon(p, QRectF(0, 0, size, size), icon, color);
    return pixmap;
}

QIcon twoStateIcon(Icon icon, QSize size, const QColor& off, const QColor& on) {
    constexpr qreal ratio = 2;
    QIcon out;
    const double side = std::min(size.width(), size.height()) * 0.72;
    const QRectF box((size.width() - side) / 2, (size.height() - side) / 2, side, side);
    for (bool checked : {false, true}) {
        QPixmap pixmap(size * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        paintIcon(p, box, icon, checked ? on : off);
        p.end();
        out.addPixmap(pixmap, QIcon::Normal, checked ? QIcon::On : QIcon::Off);
    }
    return out;
}

QString styleSheetPicture(const QString& name, const QPixmap& pixmap) {
    static std::map<QString, QString> written;
    if (const auto found = written.find(name); found != written.end()) return found->second;
    // The same name always holds the same picture, so every run of the program shares the
    // file and none leaves one behind, however it ends.
    const QString folder =
        QString::fromStdString((SettingsPaths::fromEnvironment().cacheFolder() / "style-pictures").string());
    QString path;
    if (QDir().mkpath(folder)) {
        QSaveFile file(folder + "/" + name);
        if (file.open(QIODevice::WriteOnly) && pixmap.save(&file, "PNG") && file.commit()) path = file.fileName();
    }
    written[name] = path;
    return path;
}

QString iconFile(Icon icon, int size, const QColor& color) {
    const QString name = QStringLiteral("icon-%1-%2-%3.png").arg(static_cast<int>(icon)).arg(size).arg(color.rgba(), 8, 16, QLatin1Char('0'));
    // Drawn at twice the size, which the style sheet shows at the size asked for.
    QPixmap pixmap(QSize(size, size) * 2);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    paintIcon(p, QRectF(0, 0, size * 2, size * 2), icon, color);
    p.end();
    return styleSheetPicture(name, pixmap);
}

QString checkBoxStyle() {
    const QString tick = iconFile(Icon::check, 14, Theme::onAccent);
    return QStringLiteral(
               "QCheckBox { spacing: 8px; }"
               "QCheckBox::indicator { width: 14px; height: 14px; border-radius: 4px;"
               " border: 1px solid rgba(255,255,255,110); background: rgba(255,255,255,18); }"
               "QCheckBox::indicator:hover { border-color: rgba(255,255,255,170); }"
               "QCheckBox::indicator:checked { border-color: %1; background: %1; image: url(%2); }"
               "QCheckBox::indicator:disabled { border-color: rgba(255,255,255,50); background: transparent; }"
               // A choice that cannot change now still shows which way it is set.
               "QCheckBox::indicator:checked:disabled { border-color: %3; background: %3; image: url(%2); }")
        .arg(Theme::accent.name(), tick, Theme::accent.darker(160).name());
}

QIcon menuIcon(Icon icon) { return QIcon(iconPixmap(icon, 16, Theme::textPrimary)); }

QLabel* iconLabel(Icon icon, int size, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(iconPixmap(icon, size, color));
    label->setFixedSize(size, size);
    label->setAttribute(Qt::WA_TranslucentBackground);
    return label;
}

}  // namespace qm
