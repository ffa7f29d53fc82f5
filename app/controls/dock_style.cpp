#include "app/controls/dock_style.hpp"

#include <algorithm>

#include <QPainter>

#include "app/look/theme.hpp"

namespace qm {

namespace {
bool snapshot = false;
}

namespace DockStyle {

bool isSnapshot() { return snapshot; }
void setSnapshot(bool on) { snapshot = on; }

QColor fill(bool translucentWindow) {
    QColor c = Theme::surface;
    if (snapshot) c.setAlphaF(0.95f);
    // X11 offers no blur behind a window, so the dock stays nearly opaque to keep its
    // controls legible over busy content.
    else if (translucentWindow) c.setAlphaF(0.92f);
    return c;
}

double hoverHighlightAlpha(bool pressed, bool hover) { return pressed ? 0.14 : hover ? 0.07 : 0.0; }

void paintHoverHighlight(QPainter& painter, const QRectF& rect, bool pressed, bool hover) {
    const double alpha = hoverHighlightAlpha(pressed, hover);
    if (alpha <= 0) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(1, 1, 1, static_cast<float>(alpha)));
    painter.drawRoundedRect(rect, 13, 13);
    painter.restore();
}

}  // namespace DockStyle

void paintDockMaterial(QPainter& p, const QPainterPath& shape, bool shadow, bool translucentWindow) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (shadow) {
        // A soft shadow: rings of fading black, 4 points down, reaching 10 points out, kept
        // outside the shape so a translucent dock does not darken.
        const QPainterPath moved = shape.translated(0, 4);
        QPainterPath outside;
        outside.addRect(shape.boundingRect().adjusted(-30, -30, 30, 34));
        p.setClipPath(outside.subtracted(shape));
        p.setBrush(Qt::NoBrush);
        for (int i = 10; i >= 1; --i) {
            const double a = 0.3 * (1.0 - i / 11.0) * (1.0 - i / 11.0) / 4.0;
            p.setPen(QPen(QColor::fromRgbF(0, 0, 0, static_cast<float>(a)), i * 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPath(moved);
        }
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgbF(0, 0, 0, 0.3f));
        p.drawPath(moved);
        p.setClipping(false);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(DockStyle::fill(translucentWindow));
    p.drawPath(shape);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.1f), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.drawPath(shape);
    p.restore();
}

DockLabel::DockLabel(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    QFont f = font();
    f.setPixelSize(13);
    f.setWeight(QFont::Medium);
    setFont(f);
    fade_.setDuration(150);
    fade_.setEasingCurve(QEasingCurve::OutCubic);
    fade_.setStartValue(0.0);
    fade_.setEndValue(1.0);
    connect(&fade_, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void DockLabel::setText(const QString& text) {
    if (text == text_) return;
    previous_ = text_;
    text_ = text;
    updateGeometry();
    fade_.stop();
    fade_.start();
}

QSize DockLabel::sizeHint() const {
    const QFontMetrics m(font());
    // The text, 13 points either side, and room for the shadow.
    return {m.horizontalAdvance(text_) + 26 + 24, 28 + 24};
}

void DockLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics m(font());
    // The capsule fits the text within the room the widget leaves beside the shadow; the text
    // is cut short only where that room is too small for it.
    const double room = std::max(0, width() - 24);
    const double w = std::min<double>(m.horizontalAdvance(text_) + 26, room);
    const QRectF capsule((width() - w) / 2, (height() - 28) / 2.0 - 2, w, 28);
    QPainterPath shape;
    shape.addRoundedRect(capsule, 14, 14);
    paintDockMaterial(p, shape, true, true);
    const double t = fade_.state() == QAbstractAnimation::Running ? fade_.currentValue().toDouble() : 1.0;
    const auto drawText = [&](const QString& text, double alpha) {
        if (alpha <= 0 || text.isEmpty()) return;
        p.setPen(QColor::fromRgbF(1, 1, 1, static_cast<float>(0.92 * alpha)));
        const QString shown = m.horizontalAdvance(text) + 26 <= room ? text
                                                                      : m.elidedText(text, Qt::ElideRight, static_cast<int>(room - 26));
        p.drawText(QRectF(0, capsule.y(), width(), capsule.height()), Qt::AlignCenter | Qt::TextSingleLine, shown);
    };
    drawText(previous_, 1 - t);
    drawText(text_, t);
}

}  // namespace qm
