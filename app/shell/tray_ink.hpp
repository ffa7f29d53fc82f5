#pragma once
// The colour of the tray's one-colour icons (the program's glyph, pause, the hourglass): the
// panel behind the tray may be dark or light, and the icon takes whichever of a near-white
// and a near-black ink stands out more on it. The panel's colour is read from the pixels
// around the icon once the tray has placed it.
#include <QColor>
#include <QImage>
#include <QObject>
#include <QRect>

#include <cstdint>
#include <functional>
#include <optional>

class QSystemTrayIcon;

namespace qm {

// The two inks and the choice between them.
inline const QColor lightTrayInk(235, 235, 235);
inline const QColor darkTrayInk(28, 28, 30);
QColor trayInkFor(const QColor& panel);

// The contrast ratio of two opaque colours (1 to 21), as the web's accessibility guidelines
// define it from their relative luminance.
double contrastRatio(const QColor& a, const QColor& b);

// The panel's colour in `picture`: the median brightness among the pixels outside `icon`
// (picture coordinates), so a neighbouring icon or an edge of the panel does not sway it.
// None when no pixel lies outside the icon.
std::optional<QColor> panelColourAround(const QImage& picture, const QRect& icon);

// Where the program's tray icon sits once a tray has taken it in (X11): the icon's X window
// and its rectangle, and the rectangle of the panel that holds it, in screen coordinates.
struct TrayPlacement {
    std::uint32_t window = 0;
    QRect icon;
    QRect panel;
};
std::optional<TrayPlacement> trayPlacement();

// Watches the panel under a tray icon: once the tray has given the icon a place, and again at
// every look(), reads the pixels around it and reports a changed ink.
class TrayPanelWatch : public QObject {
public:
    TrayPanelWatch(QSystemTrayIcon& icon, std::function<void(const QColor& ink)> changed);
    void look();
    QColor ink() const { return ink_; }
    // Called with the icon's X window once a tray has taken it in.
    std::function<void(std::uint32_t window)> onPlaced;
    // Whether the reads that follow the icon's placement, while the panel may still be
    // painting behind it, are over.
    bool settled() const { return panelReads_ > settleReadCount; }

private:
    QSystemTrayIcon& icon_;
    std::function<void(const QColor&)> changed_;
    QColor ink_ = lightTrayInk;
    int retries_ = 0;
    static constexpr int settleReadCount = 4;
    int panelReads_ = 0;
};

}  // namespace qm
