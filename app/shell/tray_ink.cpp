#include "app/shell/tray_ink.hpp"

#include <QApplication>
#include <QWidget>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/controls/floating_panel.hpp"

namespace qm {

namespace {

double channel(int value) {
    const double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double relativeLuminance(const QColor& colour) {
    return 0.2126 * channel(colour.red()) + 0.7152 * channel(colour.green()) + 0.0722 * channel(colour.blue());
}

}  // namespace

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor trayInkFor(const QColor& panel) {
    return contrastRatio(darkTrayInk, panel) > contrastRatio(lightTrayInk, panel) ? darkTrayInk : lightTrayInk;
}

std::optional<QColor> panelColourAround(const QImage& picture, const QRect& icon) {
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    std::vector<QRgb> around;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            if (!icon.contains(x, y)) around.push_back(line[x]);
    }
    if (around.empty()) return std::nullopt;
    const auto middle = around.begin() + static_cast<std::ptrdiff_t>(around.size() / 2);
    std::nth_element(around.begin(), middle, around.end(), [](QRgb a, QRgb b) { return qGray(a) < qGray(b); });
    return QColor(*middle);
}

TrayPanelWatch::TrayPanelWatch(QSystemTrayIcon& icon, std::function<void(const QColor&)> changed)
    : icon_(icon), changed_(std::move(changed)) {}

std::optional<TrayPlacement> trayPlacement() {
    const WindowManagerLink manager = windowManager();
    if (!manager.connected()) return std::nullopt;
    // Qt's tray icon is a small window of its own, which the tray takes into its panel.
    const QWidget* tray = nullptr;
    for (const QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == QLatin1String("QSystemTrayIconSys") && window->isVisible()) tray = window;
    if (!tray) return std::nullopt;
    const auto icon = static_cast<std::uint32_t>(tray->winId());
    // The panel is the icon's outermost window below the root; before the tray has taken the
    // icon in, that is the icon itself.
    const std::uint32_t panel = manager.outermostBelowRoot(icon);
    if (panel == icon) return std::nullopt;
    const auto rect = [&](std::uint32_t window) {
        const auto r = manager.rectOnRoot(window);
        return r ? QRect(r->x, r->y, r->width, r->height) : QRect();
    };
    TrayPlacement placement{icon, rect(icon), rect(panel)};
    if (!placement.icon.isValid() || !placement.panel.isValid()) return std::nullopt;
    return placement;
}

void TrayPanelWatch::look() {
    const auto placed = trayPlacement();
    QScreen* screen = placed ? QGuiApplication::screenAt(placed->icon.center()) : nullptr;
    if (!screen) {
        // The tray takes the icon in a moment after it is shown: look again for a few seconds.
        if (retries_++ < 20) QTimer::singleShot(250, this, [this] { look(); });
        return;
    }
    retries_ = 0;
    if (onPlaced) onPlaced(placed->window);
    // A margin of four pixels around the icon, on the tray's panel. A panel no larger than the
    // icon leaves the icon's own outermost pixels, where the glyph never reaches.
    const QRect place = placed->icon;
    const QRect around = place.adjusted(-4, -4, 4, 4).intersected(placed->panel.united(place)).intersected(screen->geometry());
    const QRect icon = place.contains(around) ? place.adjusted(1, 1, -1, -1) : place;
    const QImage picture = screen->grabWindow(0, around.x() - screen->geometry().x(), around.y() - screen->geometry().y(),
                                              around.width(), around.height())
                               .toImage();
    const auto panel = panelColourAround(picture, icon.translated(-around.topLeft()));
    if (!panel) return;
    // A panel may paint behind a newly embedded icon a moment after placing it (the first read
    // can still show the unpainted window): read again a few times, further apart each time.
    if (++panelReads_ <= settleReadCount) QTimer::singleShot(250 << (panelReads_ - 1), this, [this] { look(); });
    const QColor ink = trayInkFor(*panel);
    if (ink == ink_) return;
    ink_ = ink;
    if (changed_) changed_(ink_);
}

}  // namespace qm
