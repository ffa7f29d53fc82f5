#include "app/shell/desktop_windows.hpp"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

#include "app/controls/floating_panel.hpp"

namespace qm {

namespace {

// The windows a taskbar lists: the program's ordinary windows and dialogs. Floating controls
// (tool windows), menus and tooltips never are.
bool listedKind(const QWidget* window) {
    if (!window->isWindow()) return false;
    const Qt::WindowType type = window->windowType();
    return type == Qt::Window || type == Qt::Dialog;
}

}  // namespace

TaskbarPresence::TaskbarPresence() { qApp->installEventFilter(this); }

TaskbarPresence& TaskbarPresence::shared() {
    static TaskbarPresence* presence = new TaskbarPresence;  // lives as long as the application
    return *presence;
}

void TaskbarPresence::setHidden(bool hidden) {
    if (hidden_ == hidden) return;
    hidden_ = hidden;
    const WindowManagerLink manager = windowManager();
    if (!manager.connected()) return;
    // Windows already on screen change through the window manager, which owns their state.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!listedKind(window) || !window->isVisible()) continue;
        manager.requestSkipTaskbar(static_cast<std::uint32_t>(window->winId()), hidden);
    }
}

bool TaskbarPresence::eventFilter(QObject* watched, QEvent* event) {
    // The show event of a window comes before it is mapped, when its state list is still ours.
    if (hidden_ && event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* window = static_cast<QWidget*>(watched);
        if (listedKind(window)) {
            windowManager().addSkipTaskbarBeforeMap(static_cast<std::uint32_t>(window->winId()));
        }
    }
    return false;
}

void activateForeignWindow(std::uint32_t window) { windowManager().activate(window); }

}  // namespace qm
