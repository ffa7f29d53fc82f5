#include "app/look/icon_button.hpp"

#include <QEvent>
#include <QPainter>

#include <cmath>

#include "app/look/theme.hpp"

namespace qm {

IconButton::IconButton(EditorIcon icon, const QString& title, QWidget* parent)
    : QAbstractButton(parent), icon_(icon), iconColor_(Theme::textSecondary), textColor_(Theme::textPrimary) {
    setText(title);
    setCursor(Qt::PointingHandCursor);
    // Reached with Tab (and pressed with Space) like every other control; a click leaves the
    // focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

bool IconButton::event(QEvent* event) {
    if (event->type() == QEvent::ToolTipChange && text().isEmpty()) setAccessibleName(toolTip());
    return QAbstractButton::event(event);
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
