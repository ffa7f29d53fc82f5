#include "app/controls/floating_panel.hpp"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>
#include <QWindow>

#include "app/shell/theme.hpp"

namespace qm {

bool compositingAvailable() {
    // Qt's X11 platform reports a running compositing manager through the screen's
    // transparency support; other platforms (offscreen) have no translucent windows here.
    if (QGuiApplication::platformName() != "xcb") return false;
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr && screen->depth() >= 32;
}

FloatingPanel::FloatingPanel(double cornerRadius, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      radius_(cornerRadius), translucent_(compositingAvailable()) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11NetWmWindowTypeUtility);
    setFocusPolicy(Qt::NoFocus);
    if (translucent_) setAttribute(Qt::WA_TranslucentBackground);
}

void FloatingPanel::orderFront(const QPoint& topLeft) {
    move(topLeft);
    show();
    raise();
}

void FloatingPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor dock(24, 25, 29);
    if (translucent_) dock.setAlphaF(0.92f);
    p.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.12f), 1));
    p.setBrush(dock);
    p.drawRoundedRect(r, radius_, radius_);
}

void FloatingPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateShape();
}

void FloatingPanel::updateShape() {
    if (translucent_) return;
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), radius_, radius_);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

}  // namespace qm
