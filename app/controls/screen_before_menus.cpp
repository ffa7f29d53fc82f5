#include "app/controls/screen_before_menus.hpp"

#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QScreen>
#include <QTimer>

#include "app/controls/floating_panel.hpp"

namespace qm {

ScreenBeforeMenus::ScreenBeforeMenus() { qApp->installEventFilter(this); }

ScreenBeforeMenus& ScreenBeforeMenus::shared() {
    static ScreenBeforeMenus* keeper = new ScreenBeforeMenus;  // lives as long as the application
    return *keeper;
}

bool ScreenBeforeMenus::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Show && event->type() != QEvent::Hide) return false;
    auto* menu = qobject_cast<QMenu*>(watched);
    if (!menu || !menu->isWindow()) return false;
    if (event->type() == QEvent::Show) {
        // Shown, not yet mapped: the screen is still without it.
        if (openMenus_++ == 0 && !compositingAvailable())
            for (QScreen* screen : QGuiApplication::screens()) stills_[screen] = screen->grabWindow(0).toImage();
        return false;
    }
    openMenus_ = std::max(0, openMenus_ - 1);
    // The chosen command runs right after the menu hides, in the same turn of the event loop.
    if (openMenus_ == 0)
        QTimer::singleShot(0, this, [this] {
            if (openMenus_ == 0) stills_.clear();
        });
    return false;
}

}  // namespace qm
