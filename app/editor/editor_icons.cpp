#include "app/editor/editor_icons.hpp"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "app/shell/theme.hpp"

namespace qm {

namespace {

QPointF at(const QRectF& b, double x, double y) { return {b.left() + x * b.width(), b.top() + y * b.height()}; }

}  // namespace

void paintEditorIcon(QPainter& p, const QRectF& b, EditorIcon icon, const QColor& color) {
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
    auto chevron = [&](double y, bool down) {
        const double dy = down ? 0.14 : -0.14;
        p.drawPolyline(QPolygonF{at(b, 0.3, y - dy), at(b, 0.5, y + dy), at(b, 0.7, y - dy)});
    };
    switch (icon) {
    case EditorIcon::play: triangle(0.28, 0.82, true); break;
    case EditorIcon::pause: {
        QPainterPath path;
        path.addRoundedRect(QRectF(at(b, 0.25, 0.2), at(b, 0.42, 0.8)), 1, 1);
        path.addRoundedRect(QRectF(at(b, 0.58, 0.2), at(b, 0.75, 0.8)), 1, 1);
        fillPath(path);
        break;
    }
    case EditorIcon::previous:
        triangle(0.3, 0.8, false);
        p.drawLine(at(b, 0.22, 0.2), at(b, 0.22, 0.8));
        break;
    case EditorIcon::next:
        triangle(0.2, 0.7, true);
        p.drawLine(at(b, 0.78, 0.2), at(b, 0.78, 0.8));
        break;
    case EditorIcon::undo:
    case EditorIcon::redo: {
        const bool undo = icon == EditorIcon::undo;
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
    case EditorIcon::trash:
        p.drawLine(at(b, 0.18, 0.28), at(b, 0.82, 0.28));
        p.drawPolyline(QPolygonF{at(b, 0.4, 0.28), at(b, 0.42, 0.16), at(b, 0.58, 0.16), at(b, 0.6, 0.28)});
        p.drawPolyline(QPolygonF{at(b, 0.27, 0.28), at(b, 0.32, 0.86), at(b, 0.68, 0.86), at(b, 0.73, 0.28)});
        p.drawLine(at(b, 0.44, 0.42), at(b, 0.44, 0.72));
        p.drawLine(at(b, 0.56, 0.42), at(b, 0.56, 0.72));
        break;
    case EditorIcon::command: {
        const double r = b.width() * 0.12;
        for (auto [cx, cy] : {std::pair{0.3, 0.3}, {0.7, 0.3}, {0.3, 0.7}, {0.7, 0.7}}) p.drawEllipse(at(b, cx, cy), r, r);
        p.drawRect(QRectF(at(b, 0.3, 0.3), at(b, 0.7, 0.7)));
        break;
    }
    case EditorIcon::scissors: {
        const double r = b.width() * 0.13;
        p.drawEllipse(at(b, 0.27, 0.72), r, r);
        p.drawEllipse(at(b, 0.73, 0.72), r, r);
        p.drawLine(at(b, 0.35, 0.62), at(b, 0.72, 0.14));
        p.drawLine(at(b, 0.65, 0.62), at(b, 0.28, 0.14));
        break;
    }
    case EditorIcon::zoom:
    case EditorIcon::zoomIn: magnifier(true, false); break;
    case EditorIcon::zoomOut: magnifier(false, true); break;
    case EditorIcon::lens:
        p.drawEllipse(at(b, 0.5, 0.5), b.width() * 0.38, b.width() * 0.38);
        p.drawEllipse(at(b, 0.46, 0.46), b.width() * 0.15, b.width() * 0.15);
        p.drawLine(at(b, 0.56, 0.56), at(b, 0.68, 0.68));
        break;
    case EditorIcon::mask: {
        QPainterPath eye;
        eye.moveTo(at(b, 0.1, 0.5));
        eye.quadTo(at(b, 0.5, 0.12), at(b, 0.9, 0.5));
        eye.quadTo(at(b, 0.5, 0.88), at(b, 0.1, 0.5));
        p.drawPath(eye);
        p.drawEllipse(at(b, 0.5, 0.5), b.width() * 0.11, b.width() * 0.11);
        p.drawLine(at(b, 0.18, 0.15), at(b, 0.82, 0.85));
        break;
    }
    case EditorIcon::highlight: {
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
    case EditorIcon::layout:
        p.drawRoundedRect(QRectF(at(b, 0.1, 0.2), at(b, 0.9, 0.8)), 2, 2);
        p.drawEllipse(at(b, 0.5, 0.42), b.width() * 0.1, b.width() * 0.1);
        p.drawArc(QRectF(at(b, 0.32, 0.58), at(b, 0.68, 0.9)), 0, 180 * 16);
        break;
    case EditorIcon::callout: {
        p.drawEllipse(at(b, 0.5, 0.5), b.width() * 0.4, b.width() * 0.4);
        QFont font = p.font();
        font.setPixelSize(static_cast<int>(b.height() * 0.55));
        font.setBold(true);
        p.setFont(font);
        p.drawText(b, Qt::AlignCenter, "1");
        break;
    }
    case EditorIcon::tidy:
        p.drawLine(at(b, 0.15, 0.85), at(b, 0.62, 0.38));
        for (auto [cx, cy, s] : {std::tuple{0.72, 0.25, 0.14}, {0.35, 0.2, 0.08}, {0.82, 0.62, 0.08}}) {
            const QPointF c = at(b, cx, cy);
            const double r = b.width() * s;
            p.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
            p.drawLine(QPointF(c.x(), c.y() - r), QPointF(c.x(), c.y() + r));
        }
        break;
    case EditorIcon::waveform: {
        const double heights[] = {0.2, 0.45, 0.7, 0.35, 0.55, 0.25};
        for (int i = 0; i < 6; ++i) {
            const double x = 0.14 + i * 0.144;
            p.drawLine(at(b, x, 0.5 - heights[i] / 2), at(b, x, 0.5 + heights[i] / 2));
        }
        break;
    }
    case EditorIcon::aspect:
        p.drawRoundedRect(QRectF(at(b, 0.08, 0.22), at(b, 0.92, 0.78)), 2, 2);
        p.drawPolyline(QPolygonF{at(b, 0.22, 0.5), at(b, 0.22, 0.34), at(b, 0.36, 0.34)});
        p.drawPolyline(QPolygonF{at(b, 0.78, 0.5), at(b, 0.78, 0.66), at(b, 0.64, 0.66)});
        break;
    case EditorIcon::crop:
        p.drawPolyline(QPolygonF{at(b, 0.28, 0.08), at(b, 0.28, 0.72), at(b, 0.92, 0.72)});
        p.drawPolyline(QPolygonF{at(b, 0.08, 0.28), at(b, 0.72, 0.28), at(b, 0.72, 0.92)});
        break;
    case EditorIcon::gauge:
        p.drawArc(QRectF(at(b, 0.1, 0.2), at(b, 0.9, 1.0)), 0, 180 * 16);
        p.drawLine(at(b, 0.5, 0.6), at(b, 0.66, 0.36));
        break;
    case EditorIcon::chevronDown: chevron(0.5, true); break;
    case EditorIcon::chevronUpDown:
        chevron(0.32, false);
        chevron(0.68, true);
        break;
    case EditorIcon::chevronLeft:
        p.drawPolyline(QPolygonF{at(b, 0.62, 0.2), at(b, 0.36, 0.5), at(b, 0.62, 0.8)});
        break;
    case EditorIcon::exportArrow:
        p.drawLine(at(b, 0.5, 0.12), at(b, 0.5, 0.66));
        p.drawPolyline(QPolygonF{at(b, 0.26, 0.44), at(b, 0.5, 0.68), at(b, 0.74, 0.44)});
        p.drawLine(at(b, 0.18, 0.88), at(b, 0.82, 0.88));
        break;
    case EditorIcon::presets:
        for (double y : {0.3, 0.5, 0.7}) {
            QPolygonF layer{at(b, 0.5, y - 0.15), at(b, 0.9, y), at(b, 0.5, y + 0.15), at(b, 0.1, y)};
            p.drawPolygon(layer);
        }
        break;
    case EditorIcon::info: {
        p.drawEllipse(at(b, 0.5, 0.5), b.width() * 0.42, b.width() * 0.42);
        p.drawLine(at(b, 0.5, 0.45), at(b, 0.5, 0.72));
        QPainterPath dot;
        dot.addEllipse(at(b, 0.5, 0.3), w * 0.8, w * 0.8);
        fillPath(dot);
        break;
    }
    case EditorIcon::close:
        p.drawLine(at(b, 0.25, 0.25), at(b, 0.75, 0.75));
        p.drawLine(at(b, 0.75, 0.25), at(b, 0.25, 0.75));
        break;
    }
    p.restore();
}

IconButton::IconButton(EditorIcon icon, const QString& title, QWidget* parent)
    : QAbstractButton(parent), icon_(icon), iconColor_(Theme::textSecondary), textColor_(Theme::textPrimary) {
    setText(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void IconButton::setIcon(EditorIcon icon) {
    icon_ = icon;
    update();
}

void IconButton::setColors(QColor iconColor, QColor textColor) {
    iconColor_ = iconColor;
    textColor_ = textColor;
    update();
}

void IconButton::setBackground(QColor fill, QColor outline, double radius) {
    fill_ = fill;
    outline_ = outline;
    radius_ = radius;
    update();
}

void IconButton::setShowTitle(bool show) {
    if (show == showTitle_) return;
    showTitle_ = show;
    updateGeometry();
    update();
}

QSize IconButton::sizeHint() const {
    int width = static_cast<int>(std::ceil(iconSize_));
    if (showTitle_ && !text().isEmpty()) {
        QFont f = font();
        f.setPixelSize(12);
        f.setWeight(static_cast<QFont::Weight>(weight_));
        width += 5 + QFontMetrics(f).horizontalAdvance(text());
    }
    if (trailing_) width += 5 + 8;
    if (circle_) return {height_, height_};
    return {width + 2 * padding_, height_};
}

void IconButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = fill_;
    if (hover_ && isEnabled()) fill = fill.isValid() && fill.alpha() > 0 ? fill.lighter(115) : QColor(255, 255, 255, 14);
    if (fill.isValid() && fill.alpha() > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        if (circle_)
            p.drawEllipse(r);
        else
            p.drawRoundedRect(r, radius_, radius_);
    }
    if (outline_.isValid() && outline_.alpha() > 0) {
        p.setPen(QPen(outline_, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r, radius_, radius_);
    }
    const double opacity = isEnabled() ? 1.0 : 0.35;
    p.setOpacity(opacity);
    const QSize hint = sizeHint();
    double x = circle_ ? (width() - iconSize_) / 2 : (width() - hint.width()) / 2.0 + padding_;
    const double y = (height() - iconSize_) / 2;
    paintEditorIcon(p, QRectF(x, y, iconSize_, iconSize_), icon_, iconColor_);
    x += iconSize_;
    if (showTitle_ && !text().isEmpty() && !circle_) {
        QFont f = font();
        f.setPixelSize(12);
        f.setWeight(static_cast<QFont::Weight>(weight_));
        p.setFont(f);
        p.setPen(textColor_);
        x += 5;
        const int tw = QFontMetrics(f).horizontalAdvance(text());
        p.drawText(QRectF(x, 0, tw + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
        x += tw;
    }
    if (trailing_) {
        x += 5;
        paintEditorIcon(p, QRectF(x, (height() - 8) / 2.0, 8, 8), *trailing_, Theme::textTertiary);
    }
}

}  // namespace qm
