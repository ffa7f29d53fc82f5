#include "app/controls/floating_panel.hpp"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <vector>

#include "app/controls/dock_style.hpp"
#include "capture/control_windows.hpp"

namespace qm {

namespace {
std::vector<FloatingPanel*>& allPanels() {
    static std::vector<FloatingPanel*> panels;
    return panels;
}
}  // namespace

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
    allPanels().push_back(this);
}

FloatingPanel::~FloatingPanel() {
    auto& panels = allPanels();
    panels.erase(std::remove(panels.begin(), panels.end(), this), panels.end());
    if (reportedID_ != 0) publishRecordingControlWindows(shownPanelWindows());
}

std::set<std::uint32_t> FloatingPanel::shownPanelWindows() {
    std::set<std::uint32_t> ids;
    for (FloatingPanel* panel : allPanels())
        if (panel->isVisible()) ids.insert(static_cast<std::uint32_t>(panel->winId()));
    return ids;
}

void FloatingPanel::orderFront(const QPoint& topLeft) {
    move(topLeft);
    show();
    raise();
}

void FloatingPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The capture keeps this window out of recordings even when the program's own windows
    // are shown.
    reportedID_ = static_cast<std::uint32_t>(winId());
    publishRecordingControlWindows(shownPanelWindows());
}

void FloatingPanel::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (reportedID_ != 0) publishRecordingControlWindows(shownPanelWindows());
    reportedID_ = 0;
}

void FloatingPanel::setDrawsDock(bool on) {
    drawsDock_ = on;
    if (!on && !translucent_) setAttribute(Qt::WA_NoSystemBackground);
    update();
}

void FloatingPanel::setShape(QPainterPath shape) {
    shape_ = std::move(shape);
    updateShape();
}

void FloatingPanel::paintEvent(QPaintEvent*) {
    if (!drawsDock_) return;
    QPainter p(this);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
    paintDockMaterial(p, shape, false, translucent_);
}

void FloatingPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateShape();
}

void FloatingPanel::updateShape() {
    if (translucent_) return;
    QPainterPath path = shape_;
    if (path.isEmpty()) path.addRoundedRect(QRectF(rect()), radius_, radius_);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void FloatingPanel::mousePressEvent(QMouseEvent* event) {
    if (!movable_ || event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    // The window manager moves the window where it can; otherwise the panel follows the
    // pointer itself.
    if (windowHandle() && windowHandle()->startSystemMove()) return;
    dragging_ = true;
    dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void FloatingPanel::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_) move(event->globalPosition().toPoint() - dragOffset_);
    else QWidget::mouseMoveEvent(event);
}

void FloatingPanel::mouseReleaseEvent(QMouseEvent* event) {
    dragging_ = false;
    QWidget::mouseReleaseEvent(event);
}

}  // namespace qm
