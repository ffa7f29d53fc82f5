#include "app/shell/status_item.hpp"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>

#include "app/look/icons.hpp"
#include "app/look/theme.hpp"
#include "app/shell/app_coordinator.hpp"
#include "app/shell/app_delegate.hpp"
#include "app/shell/tray_ink.hpp"
#include "capture/control_windows.hpp"

namespace qm {

namespace {

StatusItemController* liveController = nullptr;

}  // namespace

StatusItemController::StatusItemController(AppDelegate& delegate)
    : delegate_(delegate), menu_(std::make_unique<QMenu>()) {
    liveController = this;
    menu_->setObjectName("status-menu");
    connect(menu_.get(), &QMenu::aboutToShow, this, [this] { rebuildMenu(menu_.get()); });
    rebuildMenu(menu_.get());
    if (trayAvailable()) {
        tray_ = std::make_unique<QSystemTrayIcon>();
        // The one-colour icons take the ink that stands out on the panel behind the tray.
        panelWatch_ = std::make_unique<TrayPanelWatch>(*tray_, [this](const QColor&) { refresh(); });
        // The icon is one of the recording controls, which no recording shows.
        panelWatch_->onPlaced = [](std::uint32_t window) { publishStatusItemWindow(window); };
        tray_->setToolTip("Quillmere");
        tray_->setContextMenu(menu_.get());
        connect(tray_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger) clicked(false);
        });
    }
    refresh();
    if (tray_) tray_->show();
    if (panelWatch_) panelWatch_->look();
}

StatusItemController::~StatusItemController() {
    if (panelWatch_) publishStatusItemWindow(0);
    if (liveController == this) liveController = nullptr;
}

bool StatusItemController::trayAvailable() { return QSystemTrayIcon::isSystemTrayAvailable(); }

StatusItemController* StatusItemController::current() { return liveController; }

QColor StatusItemController::ink() const { return panelWatch_ ? panelWatch_->ink() : lightTrayInk; }

void StatusItemController::refresh() {
    look_ = statusIconFor(delegate_.coordinator().state());
    if (tray_) tray_->setIcon(iconFor(look_, ink()));
}

void StatusItemController::rebuildMenu(QMenu* menu) {
    menu->clear();
    const MenuContext context = delegate_.menuContext(delegate_.activeEditor());
    for (const MenuEntry& entry : statusMenuEntries(delegate_.coordinator().state())) {
        if (entry.kind == MenuEntry::Kind::separator) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(QString::fromStdString(entry.title));
        const MenuCommand command = *entry.command;
        const MenuItemState state = validateMenuCommand(command, context);
        action->setEnabled(state.enabled);
        if (state.checked) {
            action->setCheckable(true);
            action->setChecked(*state.checked);
        }
        connect(action, &QAction::triggered, this, [this, command] { delegate_.perform(command, nullptr); });
    }
}

void StatusItemController::clicked(bool rightClick) {
    if (statusClickFor(delegate_.coordinator().state(), rightClick) == StatusClick::finishRecording) {
        delegate_.coordinator().finishRecording();
        return;
    }
    menu_->popup(QCursor::pos());
}

QImage StatusItemController::iconImage(const StatusIconLook& look, int size, const QColor& ink) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    const QRectF box(0, 0, size, size);
    switch (look.icon) {
    case StatusIcon::glyph: paintIcon(p, box, Icon::app, ink); break;
    case StatusIcon::stop: paintIcon(p, box, Icon::stopDisc, Theme::record); break;
    case StatusIcon::pause: paintIcon(p, box, Icon::pauseDisc, ink); break;
    case StatusIcon::hourglass: paintIcon(p, box, Icon::hourglass, ink); break;
    }
    return image;
}

QIcon StatusItemController::iconFor(const StatusIconLook& look, const QColor& ink) {
    QIcon icon;
    for (int size : {18, 22, 24, 32, 36, 48, 64}) icon.addPixmap(QPixmap::fromImage(iconImage(look, size, ink)));
    return icon;
}

}  // namespace qm
