#include "app/shell/own_windows.hpp"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include "app/controls/floating_panel.hpp"
#include "capture/control_windows.hpp"

namespace qm {

std::set<std::uint32_t> ownControlWindowNumbers() {
    std::set<std::uint32_t> numbers;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!widget->isVisible() || !dynamic_cast<FloatingPanel*>(widget)) continue;
        const auto id = static_cast<std::uint64_t>(widget->winId());
        if (id > 0 && id <= UINT32_MAX) numbers.insert(static_cast<std::uint32_t>(id));
    }
    return numbers;
}

namespace {

// Tells the capture which windows are recording controls whenever a floating panel shows or
// hides, so a take started earlier leaves a panel out from the moment it appears.
class ControlWindowWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if ((type == QEvent::Show || type == QEvent::Hide || type == QEvent::WinIdChange) && watched->isWidgetType() &&
            dynamic_cast<FloatingPanel*>(watched))
            publishRecordingControlWindows(ownControlWindowNumbers());
        return false;
    }
};

void watchControlWindows() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    qApp->installEventFilter(new ControlWindowWatcher(qApp));
}

}  // namespace

}  // namespace qm

namespace {
void watchOwnControlWindows() { qm::watchControlWindows(); }
}  // namespace
Q_COREAPP_STARTUP_FUNCTION(watchOwnControlWindows)
