#pragma once
// The screens as they were before one of the program's menus opened, kept while the menu is
// open and while the command chosen from it runs. Without a compositing manager a closed
// menu's pixels stay on screen until the windows beneath it repaint, so a picker opened from
// a menu (the tray's New Recording) freezes these stills instead of the screen of now.
#include <QImage>
#include <QObject>

#include <map>

class QScreen;

namespace qm {

class ScreenBeforeMenus : public QObject {
public:
    // Starts watching the program's menus (once); stills are kept only where no compositing
    // manager runs.
    static ScreenBeforeMenus& shared();

    // The stills while a menu is open or its command runs; empty otherwise.
    const std::map<QScreen*, QImage>& stills() const { return stills_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ScreenBeforeMenus();
    std::map<QScreen*, QImage> stills_;
    int openMenus_ = 0;
};

}  // namespace qm
