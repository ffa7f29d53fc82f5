#pragma once
// A floating control window: frameless, above other windows, never taking the keyboard from
// the application being recorded, movable by a drag on its background. By default it paints
// the dock with rounded corners; a panel whose content paints its own background turns that
// off. With a compositing manager the window is translucent; without one its shape comes
// from a window mask. Every floating panel is one of the program's recording controls: the
// capture's own-window rule keeps it out of recordings, and controlWindows() lists them.
#include <QElapsedTimer>
#include <QPainterPath>
#include <QWidget>

#include <cstdint>
#include <set>
#include <vector>

#include "platform/desktop/window_manager.hpp"

namespace qm {

class FloatingPanel : public QWidget {
public:
    explicit FloatingPanel(double cornerRadius = 18, QWidget* parent = nullptr);
    ~FloatingPanel() override;

    double cornerRadius() const { return radius_; }
    // Shows the panel at `topLeft` (global, y down) without activating it.
    void orderFront(const QPoint& topLeft);
    // Hides the panel; it stays alive for the next show.
    void orderOut() { hide(); }

    // Whether the panel paints the dock behind its content (on by default).
    void setDrawsDock(bool on);
    // The window's outline without a compositing manager; default: the rounded rectangle.
    void setShape(QPainterPath shape);
    // A drag on the background moves the window (on by default).
    void setMovableByBackground(bool on) { movable_ = on; }
    // Adds a grip in the lower-right corner whose drag resizes the window, within its minimum
    // and maximum sizes. The grip stays above the content.
    void addResizeGrip();
    bool translucent() const { return translucent_; }

    // The X window numbers of every floating panel that is shown.
    static std::set<std::uint32_t> shownPanelWindows();
    // Full-screen windows every panel stays above (the selection overlay, one per screen), or
    // none. Each panel becomes the window manager's transient of the window on its screen,
    // which every manager stacks above its parent, whatever layer the parent is in.
    static void stayAbove(const std::vector<QWidget*>& windows);

    void setVisible(bool visible) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void updateShape();
    void applyStackingParent(bool shown, bool again);
    static void restack(bool again);
    void showAgainStep();
    // Whether the panel waits to be shown again under a new parent (see applyStackingParent).
    bool showingAgain() const;
    double radius_;
    bool translucent_ = false;
    bool drawsDock_ = true;
    bool movable_ = true;
    QPainterPath shape_;
    bool dragging_ = false;
    QPoint dragOffset_;
    std::uint32_t reportedID_ = 0;  // the window the capture was told about
    QWidget* grip_ = nullptr;
    // Showing the panel again under a new parent: hidden once the manager has taken it on,
    // shown once it has let it go.
    class QTimer* again_ = nullptr;
    QElapsedTimer againClock_;
    QPoint againAt_;
    bool againHidden_ = false;
    bool againActing_ = false;
    bool againManaged_ = false;  // a window manager runs, so its word is waited for
};

// Keeps a window that is about to be shown out of the taskbar and the pager (X11).
void keepOffTaskbar(QWidget* window);

// The window manager on the toolkit's own connection to the display; not connected on other
// platforms.
WindowManagerLink windowManager();

// Whether a compositing manager runs on this X display (translucent windows show as such).
bool compositingAvailable();

}  // namespace qm
