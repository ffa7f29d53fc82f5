#pragma once
// A ring around the control that has the keyboard focus, shown once the person moves the focus
// with the keyboard (Tab, Shift+Tab) and gone at the next mouse press. Most of the program's
// buttons, tabs and switches are drawn by hand and show no focus of their own, so without it a
// person working from the keyboard cannot see where a key press will land.
#include <QObject>
#include <QPointer>
#include <QRect>

class QTimer;
class QWidget;

namespace qm {

class FocusRing : public QObject {
public:
    // Installs one ring on the whole application (its parent is the application).
    static void install();

    // The ring's place in its window, for the focused control's visible part `visible` (in
    // window coordinates): grown by `margin` on each side, then kept inside `window`. Empty
    // when nothing of the control shows.
    static QRect ringRect(const QRect& visible, const QRect& window, int margin = 3);

    // The part of `widget` that shows, in its window's coordinates: its whole area (the
    // children that cover it included) cut by every parent's area, as a scroll area's viewport
    // cuts what is scrolled away. Empty when nothing of it shows.
    static QRect visibleInWindow(const QWidget& widget);

    // The ring on screen now (none while the mouse is being used), for checks.
    static QWidget* shownRing();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit FocusRing(QObject* parent);
    void follow(QWidget* focused);
    void place();
    void hideRing();

    QPointer<QWidget> target_;
    QPointer<QWidget> ring_;
    QTimer* follower_ = nullptr;
    bool fromKeyboard_ = false;
};

}  // namespace qm
