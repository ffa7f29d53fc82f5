#pragma once
// What the program asks of the X11 window manager about its own windows (EWMH and ICCCM):
// which window a floating panel stays above, staying off the taskbar, raising a window of
// another program, and where a tray placed the program's icon. Spoken on the toolkit's own
// connection to the display, handed in as it is, so that these requests keep their order
// with the toolkit's own (a state written before the toolkit maps a window is the one the
// manager reads). Windows are X window ids. Without a connection (another platform) every
// call does nothing and every question answers no.
#include <cstdint>
#include <optional>

struct xcb_connection_t;

namespace qm {

class WindowManagerLink {
public:
    explicit WindowManagerLink(xcb_connection_t* connection) : c_(connection) {}

    bool connected() const { return c_ != nullptr; }

    // Writes (or, for parent 0, removes) the transient-for hint of a shown window.
    void setTransientFor(std::uint32_t window, std::uint32_t parent) const;
    // Whether a window manager runs on the window's screen: every ICCCM manager owns the
    // WM_S<n> selection of each screen it manages; a few only name themselves on the root.
    bool managerRuns(std::uint32_t window) const;
    // Whether the manager has taken the window on (WM_STATE Normal or Iconic), not let it go.
    bool takenOn(std::uint32_t window) const;
    // Takes a window off the screen and out of the manager's hands (ICCCM withdrawal: an unmap,
    // then the synthetic unmap notice to the root that tells the manager so).
    void withdraw(std::uint32_t window) const;

    // Written on a window not mapped yet: off the taskbar and the pager, replacing its states.
    void keepOffTaskbarAndPager(std::uint32_t window) const;
    // Adds the skip-taskbar state to the states of a window not mapped yet, keeping the others.
    void addSkipTaskbarBeforeMap(std::uint32_t window) const;
    // Asks the manager to add or remove the skip-taskbar state of a window on screen.
    void requestSkipTaskbar(std::uint32_t window, bool skip) const;
    // Asks the manager to raise and focus a window, on the user's behalf (as a pager does, so
    // managers honour it without their focus-stealing prevention).
    void activate(std::uint32_t window) const;

    struct Rect {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };
    // A window's rectangle in root coordinates; none when it cannot be read.
    std::optional<Rect> rectOnRoot(std::uint32_t window) const;
    // The window's outermost ancestor below the root (the window itself when it is a child of
    // the root or cannot be read).
    std::uint32_t outermostBelowRoot(std::uint32_t window) const;

private:
    std::uint32_t atom(const char* name) const;
    void sendToRoot(std::uint32_t window, const char* type, const std::uint32_t (&data)[5]) const;

    xcb_connection_t* c_;
};

}  // namespace qm
