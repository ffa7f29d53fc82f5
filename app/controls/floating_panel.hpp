#pragma once
// A floating control window: frameless, above other windows, never taking the keyboard from
// the application being recorded, with rounded corners. With a compositing manager its dock
// is translucent; without one the corners come from a window shape and the dock is opaque.
// The window belongs to this process, so the capture's own-window rule keeps it out of
// recordings.
#include <QWidget>

namespace qm {

class FloatingPanel : public QWidget {
public:
    explicit FloatingPanel(double cornerRadius = 18, QWidget* parent = nullptr);

    double cornerRadius() const { return radius_; }
    // Shows the panel at `topLeft` (global, y down) without activating it.
    void orderFront(const QPoint& topLeft);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateShape();
    double radius_;
    bool translucent_ = false;
};

// Whether a compositing manager runs on this X display (translucent windows show as such).
bool compositingAvailable();

}  // namespace qm
