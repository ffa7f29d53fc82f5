#pragma once
// What the program asks of the window manager for windows as a whole (X11, EWMH): whether its
// ordinary windows are listed on the taskbar, and bringing another application's window
// forward. Without an X display both do nothing.
#include <QObject>

#include <cstdint>

namespace qm {

class TaskbarPresence : public QObject {
public:
    // The one presence of the run; created on first use.
    static TaskbarPresence& shared();

    // Hidden: every ordinary window of the program (settings, first run, alerts), shown now or
    // later, carries the manager's skip-taskbar state until it is listed again. The floating
    // controls are never listed either way.
    void setHidden(bool hidden);
    bool hidden() const { return hidden_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TaskbarPresence();
    bool hidden_ = false;
};

// Asks the window manager to activate an X window of another application, as a pager does.
void activateForeignWindow(std::uint32_t window);

}  // namespace qm
