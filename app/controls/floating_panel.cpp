#include "app/controls/floating_panel.hpp"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include <algorithm>

#include <xcb/xcb.h>
#include <vector>

#include "app/controls/dock_style.hpp"
#include "capture/control_windows.hpp"

namespace qm {

namespace {
std::vector<FloatingPanel*>& allPanels() {
    static std::vector<FloatingPanel*> panels;
    return panels;
}

// Writes (or, for 0, removes) the window manager's transient-for hint of a shown X window.
void setTransientForProperty(std::uint32_t window, std::uint32_t parent) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return;
    xcb_connection_t* c = x11->connection();
    if (parent != 0) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1,
                            &parent);
    } else {
        xcb_delete_property(c, window, XCB_ATOM_WM_TRANSIENT_FOR);
    }
    xcb_flush(c);
}

std::vector<QPointer<QWidget>>& stackingParents() {
    static std::vector<QPointer<QWidget>> parents;
    return parents;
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

void FloatingPanel::stayAbove(const std::vector<QWidget*>& windows) {
    auto& parents = stackingParents();
    parents.assign(windows.begin(), windows.end());
    for (FloatingPanel* panel : allPanels()) panel->applyStackingParent(true);
    if (windows.empty()) return;
    // Raising a parent raises its transients with it (some managers restack only then); without
    // a manager the panels go on top by themselves.
    for (QWidget* window : windows) window->raise();
    for (FloatingPanel* panel : allPanels())
        if (panel->isVisible()) panel->raise();
}

void FloatingPanel::applyStackingParent(bool shown) {
    QWindow* parent = nullptr;
    const QPoint centre = isVisible() ? geometry().center() : QCursor::pos();
    for (const QPointer<QWidget>& window : stackingParents()) {
        if (!window || !window->windowHandle()) continue;
        if (!parent || window->geometry().contains(centre)) parent = window->windowHandle();
    }
    if (!windowHandle()) {
        if (!parent) return;
        winId();
    }
    if (windowHandle()->transientParent() == parent) return;
    // Qt writes the parent when it maps the window; a window already shown gets it written now,
    // which managers follow at once (unmapping and mapping again races with them).
    windowHandle()->setTransientParent(parent);
    if (shown && isVisible()) {
        setTransientForProperty(static_cast<std::uint32_t>(winId()),
                                parent ? static_cast<std::uint32_t>(parent->winId()) : 0);
    }
}

void FloatingPanel::orderFront(const QPoint& topLeft) {
    move(topLeft);
    show();
    raise();
}

void FloatingPanel::showEvent(QShowEvent* event) {
    // The show event comes before the window is mapped, so the parent is read with it.
    applyStackingParent(false);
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
