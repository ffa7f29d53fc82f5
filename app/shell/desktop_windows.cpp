#include "app/shell/desktop_windows.hpp"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

#include <array>
#include <cstdlib>
#include <vector>

#include <xcb/xcb.h>

#include "app/controls/floating_panel.hpp"

namespace qm {

namespace {

xcb_connection_t* connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The windows a taskbar lists: the program's ordinary windows and dialogs. Floating controls
// (tool windows), menus and tooltips never are.
bool listedKind(const QWidget* window) {
    if (!window->isWindow()) return false;
    const Qt::WindowType type = window->windowType();
    return type == Qt::Window || type == Qt::Dialog;
}

xcb_window_t rootOf(xcb_connection_t* c) { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }

// A client message to the root window, as EWMH asks of a client that wants a window changed.
void sendToRoot(xcb_connection_t* c, xcb_window_t window, const char* type, const std::array<std::uint32_t, 5>& data) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = x11Atom(type);
    for (std::size_t i = 0; i < data.size(); ++i) message.data.data32[i] = data[i];
    xcb_send_event(c, 0, rootOf(c), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(c);
}

// Adds the skip-taskbar state to the state list of a window that is not mapped yet; Qt merges
// its own states into the list when it maps the window.
void addSkipTaskbarBeforeMap(xcb_connection_t* c, xcb_window_t window) {
    const xcb_atom_t state = x11Atom("_NET_WM_STATE");
    const xcb_atom_t skip = x11Atom("_NET_WM_STATE_SKIP_TASKBAR");
    std::vector<xcb_atom_t> atoms;
    if (xcb_get_property_reply_t* reply =
            xcb_get_property_reply(c, xcb_get_property(c, 0, window, state, XCB_ATOM_ATOM, 0, 64), nullptr)) {
        if (reply->format == 32) {
            const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
            atoms.assign(values, values + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
    }
    for (xcb_atom_t atom : atoms)
        if (atom == skip) return;
    atoms.push_back(skip);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32, static_cast<std::uint32_t>(atoms.size()),
                        atoms.data());
}

}  // namespace

TaskbarPresence::TaskbarPresence() { qApp->installEventFilter(this); }

TaskbarPresence& TaskbarPresence::shared() {
    static TaskbarPresence* presence = new TaskbarPresence;  // lives as long as the application
    return *presence;
}

void TaskbarPresence::setHidden(bool hidden) {
    if (hidden_ == hidden) return;
    hidden_ = hidden;
    xcb_connection_t* c = connection();
    if (!c) return;
    // Windows already on screen change through the window manager, which owns their state.
    const std::uint32_t action = hidden ? 1 : 0;  // _NET_WM_STATE_ADD, _NET_WM_STATE_REMOVE
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!listedKind(window) || !window->isVisible()) continue;
        // The last word is the source: a normal application.
        sendToRoot(c, static_cast<xcb_window_t>(window->winId()), "_NET_WM_STATE",
                   {action, x11Atom("_NET_WM_STATE_SKIP_TASKBAR"), 0, 1, 0});
    }
}

bool TaskbarPresence::eventFilter(QObject* watched, QEvent* event) {
    // The show event of a window comes before it is mapped, when its state list is still ours.
    if (hidden_ && event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* window = static_cast<QWidget*>(watched);
        if (listedKind(window)) {
            if (xcb_connection_t* c = connection()) addSkipTaskbarBeforeMap(c, static_cast<xcb_window_t>(window->winId()));
        }
    }
    return false;
}

void activateForeignWindow(std::uint32_t window) {
    xcb_connection_t* c = connection();
    if (!c || window == 0) return;
    // Source 2: a request on the user's behalf, as from a pager, which managers honour
    // without their focus-stealing prevention.
    sendToRoot(c, window, "_NET_ACTIVE_WINDOW", {2, XCB_CURRENT_TIME, 0, 0, 0});
}

}  // namespace qm
