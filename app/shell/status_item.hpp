#pragma once
// The tray item: an icon that shows where the recording flow stands (the program's glyph, the
// red stop while recording, pause, an hourglass while finishing), a left click that finishes a
// take in progress, and a menu with the commands that fit the moment, rebuilt every time it
// opens.
#include <QIcon>
#include <QObject>

#include <memory>

#include "app/shell/menu_commands.hpp"

class QMenu;
class QRectF;
class QSystemTrayIcon;

namespace qm {

class AppDelegate;
class TrayPanelWatch;

class StatusItemController : public QObject {
public:
    explicit StatusItemController(AppDelegate& delegate);
    ~StatusItemController() override;

    // Whether the desktop shows tray items at all.
    static bool trayAvailable();
    // The live controller, if any.
    static StatusItemController* current();

    // Follows the coordinator's state with the icon.
    void refresh();
    // Rebuilds `menu` for the current state, with the enabled states and check marks of now.
    void rebuildMenu(QMenu* menu);
    // A click on the item: finishes a take in progress, else opens the menu.
    void clicked(bool rightClick);

    QMenu* menu() const { return menu_.get(); }
    QSystemTrayIcon* trayIcon() const { return tray_.get(); }
    StatusIconLook currentLook() const { return look_; }

    // The icon of a look, drawn at `size` device pixels; its one-colour parts in `ink`.
    static QIcon iconFor(const StatusIconLook& look, const QColor& ink);
    static QImage iconImage(const StatusIconLook& look, int size, const QColor& ink);
    // The ink of the one-colour icons, for the panel the tray sits on.
    QColor ink() const;

private:
    AppDelegate& delegate_;
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> tray_;
    std::unique_ptr<TrayPanelWatch> panelWatch_;
    StatusIconLook look_;
};

}  // namespace qm
