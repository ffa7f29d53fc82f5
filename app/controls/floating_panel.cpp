#include "app/controls/floating_panel.hpp"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <string>

#include <vector>

#include <xcb/xcb.h>

#include "app/controls/dock_style.hpp"
#include "capture/control_windows.hpp"

namespace qm {

namespace {
std::vector<FloatingPanel*>& allPanels() {
    static std::vector<FloatingPanel*> panels;
    return panels;
}

// The lower-right corner of a frameless panel: three short diagonal lines, and a drag that
// resizes the window (through the window manager where there is one).
class ResizeGrip : public QWidget {
public:
    static constexpr int side = 16;
    explicit ResizeGrip(QWidget* window) : QWidget(window) {
        setObjectName("resizeGrip");
        setFixedSize(side, side);
        setCursor(Qt::SizeFDiagCursor);
        setToolTip("Drag to resize");
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor::fromRgbF(1, 1, 1, underMouse() ? 0.7f : 0.4f), 1.2, Qt::SolidLine, Qt::RoundCap));
        const double e = side - 4;
        for (double d : {4.0, 8.0, 12.0})
            if (d <= e) p.drawLine(QPointF(e - d + 2, e + 1), QPointF(e + 1, e - d + 2));
    }
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        QWidget* w = window();
        if (w->windowHandle() && w->windowHandle()->startSystemResize(Qt::BottomEdge | Qt::RightEdge)) return;
        resizing_ = true;
        pressSize_ = w->size();
        pressPoint_ = event->globalPosition().toPoint();
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!resizing_) return;
        const QPoint d = event->globalPosition().toPoint() - pressPoint_;
        window()->resize(pressSize_ + QSize(d.x(), d.y()));  // the window keeps its limits
    }
    void mouseReleaseEvent(QMouseEvent*) override { resizing_ = false; }

private:
    bool resizing_ = false;
    QSize pressSize_;
    QPoint pressPoint_;
};

// A window the program has hidden stays off the screen. A manager may read a map request only
// after the window was hidden again (a panel shown and hidden at once, as when the record hot
// key comes before the picker is on screen) and map it all the same; the toolkit, which holds
// the window hidden, would then never paint it nor take it away, and it would stand in every
// frame of the take. Such a map is undone as soon as the display reports it.
class HiddenWindowsStayHidden : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_MAP_NOTIFY) return false;
        const auto* map = static_cast<const xcb_map_notify_event_t*>(message);
        if (map->event != map->window) return false;  // the window's own notice, not a parent's
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->internalWinId() != map->window) continue;
            if (!window->isVisible()) windowManager().withdraw(map->window);
            break;
        }
        return false;
    }
};

void keepHiddenWindowsHidden() {
    static HiddenWindowsStayHidden filter;
    static QCoreApplication* watched = nullptr;
    if (!qApp || watched == qApp || QGuiApplication::platformName() != "xcb") return;
    watched = qApp;
    qApp->installNativeEventFilter(&filter);
}

std::vector<QPointer<QWidget>>& stackingParents() {
    static std::vector<QPointer<QWidget>> parents;
    return parents;
}
}  // namespace

WindowManagerLink windowManager() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return WindowManagerLink(x11 ? x11->connection() : nullptr);
}

void keepOffTaskbar(QWidget* window) {
    // Written on the unmapped window, where Qt adds its own states to it when it maps it.
    if (window->isWindow()) windowManager().keepOffTaskbarAndPager(static_cast<std::uint32_t>(window->winId()));
}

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
    // A panel is never the active window, and Qt shows tool tips only over active ones: the
    // recording panel's warning sign says what it warns of only in its tool tip.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    setAttribute(Qt::WA_X11NetWmWindowTypeUtility);
    setFocusPolicy(Qt::NoFocus);
    if (translucent_) setAttribute(Qt::WA_TranslucentBackground);
    allPanels().push_back(this);
    keepHiddenWindowsHidden();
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

namespace {

// Stacks the panels above their parents once a parent is on screen: a manager that had not yet
// taken the parent on when the panels named it finds the relation then.
class FirstPaintWatch : public QObject {
public:
    explicit FirstPaintWatch(std::function<void()> painted) : painted_(std::move(painted)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && painted_) {
            QTimer::singleShot(0, watched, std::move(painted_));
            painted_ = nullptr;
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> painted_;
};

}  // namespace

void FloatingPanel::stayAbove(const std::vector<QWidget*>& windows) {
    auto& parents = stackingParents();
    parents.assign(windows.begin(), windows.end());
    restack(false);
    for (QWidget* window : windows) {
        auto* watch = new FirstPaintWatch([] { restack(true); });
        watch->setParent(window);
        window->installEventFilter(watch);
    }
}

void FloatingPanel::restack(bool again) {
    for (FloatingPanel* panel : allPanels()) panel->applyStackingParent(true, again);
    // Raising a parent raises its transients with it (some managers restack only then); without
    // a manager the panels go on top by themselves.
    bool any = false;
    for (const QPointer<QWidget>& window : stackingParents()) {
        if (!window) continue;
        window->raise();
        any = true;
    }
    if (!any) return;
    for (FloatingPanel* panel : allPanels())
        if (panel->isVisible()) panel->raise();
}

void FloatingPanel::applyStackingParent(bool shown, bool again) {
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
    const bool changed = windowHandle()->transientParent() != parent;
    if (!changed && !(again && parent)) return;
    windowHandle()->setTransientParent(parent);
    if (!shown || !isVisible()) return;  // Qt writes the parent when it maps the window
    if (changed && parent) {
        // Managers read the parent when they take a window on (some never look again), so a
        // shown panel is withdrawn and shown anew, once the manager has let it go.
        againAt_ = pos();
        againHidden_ = false;
        againManaged_ = windowManager().managerRuns(static_cast<std::uint32_t>(winId()));
        againClock_.start();
        if (!again_) {
            again_ = new QTimer(this);
            again_->setInterval(15);
            connect(again_, &QTimer::timeout, this, [this] { showAgainStep(); });
        }
        showAgainStep();
        return;
    }
    windowManager().setTransientFor(static_cast<std::uint32_t>(winId()), parent ? static_cast<std::uint32_t>(parent->winId()) : 0);
}

// The manager must have taken the panel on before it is unmapped, and let it go before it is
// mapped again: a map it reads while it still holds the window is lost with the window (the
// panel would stay unmapped while the program takes it for shown). A manager on busy cores may
// take seconds, so the steps wait on the event loop; after ten seconds they go on regardless.
void FloatingPanel::showAgainStep() {
    const auto window = static_cast<std::uint32_t>(winId());
    // Without a manager there is nothing to wait for.
    const bool wait = againManaged_ && againClock_.elapsed() <= 10000;
    againActing_ = true;
    if (!againHidden_) {
        if (wait && !windowManager().takenOn(window)) {
            againActing_ = false;
            again_->start();
            return;
        }
        hide();
        againHidden_ = true;
    }
    if (wait && windowManager().takenOn(window)) {
        againActing_ = false;
        again_->start();
        return;
    }
    again_->stop();
    move(againAt_);
    show();
    againActing_ = false;
}

bool FloatingPanel::showingAgain() const { return again_ && again_->isActive(); }

void FloatingPanel::setVisible(bool visible) {
    if (!againActing_ && showingAgain()) {
        if (visible && againHidden_) {
            // Asked to show while waiting to show again: the wait goes on, to the new place.
            againAt_ = pos();
            return;
        }
        again_->stop();
    }
    QWidget::setVisible(visible);
}

void FloatingPanel::orderFront(const QPoint& topLeft) {
    move(topLeft);
    show();
    raise();
}

void FloatingPanel::showEvent(QShowEvent* event) {
    // The show event comes before the window is mapped, so the parent is read with it.
    applyStackingParent(false, false);
    keepOffTaskbar(this);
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

void FloatingPanel::addResizeGrip() {
    if (grip_) return;
    grip_ = new ResizeGrip(this);
    grip_->move(width() - grip_->width() - 3, height() - grip_->height() - 3);
    grip_->raise();
}

void FloatingPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (grip_) {
        // Inside the rounded corner, above the content.
        grip_->move(width() - grip_->width() - 3, height() - grip_->height() - 3);
        grip_->raise();
    }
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
