#include "platform/desktop/window_manager.hpp"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace qm {

namespace {

xcb_window_t rootOf(xcb_connection_t* c) { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }

}  // namespace

std::uint32_t WindowManagerLink::atom(const char* name) const {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// A client message to the root window, as EWMH asks of a client that wants a window changed.
void WindowManagerLink::sendToRoot(std::uint32_t window, const char* type, const std::uint32_t (&data)[5]) const {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom(type);
    for (std::size_t i = 0; i < 5; ++i) message.data.data32[i] = data[i];
    xcb_send_event(c_, 0, rootOf(c_), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(c_);
}

void WindowManagerLink::setTransientFor(std::uint32_t window, std::uint32_t parent) const {
    if (!c_) return;
    if (parent != 0) {
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1,
                            &parent);
    } else {
        xcb_delete_property(c_, window, XCB_ATOM_WM_TRANSIENT_FOR);
    }
    xcb_flush(c_);
}

bool WindowManagerLink::managerRuns(std::uint32_t window) const {
    if (!c_) return false;
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window), nullptr);
    if (!geometry) return false;
    const xcb_window_t root = geometry->root;
    std::free(geometry);
    int screenNumber = 0;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c_)); it.rem; xcb_screen_next(&it), ++screenNumber)
        if (it.data->root == root) break;
    const xcb_atom_t selection = atom(("WM_S" + std::to_string(screenNumber)).c_str());
    if (selection == XCB_ATOM_NONE) return false;
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, selection), nullptr);
    const bool owned = reply && reply->owner != XCB_WINDOW_NONE;
    std::free(reply);
    if (owned) return true;
    const xcb_atom_t check = atom("_NET_SUPPORTING_WM_CHECK");
    if (check == XCB_ATOM_NONE) return false;
    xcb_get_property_reply_t* named =
        xcb_get_property_reply(c_, xcb_get_property(c_, 0, root, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
    const bool found = named && named->value_len == 1;
    std::free(named);
    return found;
}

void WindowManagerLink::withdraw(std::uint32_t window) const {
    if (!c_) return;
    xcb_unmap_window(c_, window);
    xcb_unmap_notify_event_t notice{};
    notice.response_type = XCB_UNMAP_NOTIFY;
    notice.event = rootOf(c_);
    notice.window = window;
    notice.from_configure = 0;
    xcb_send_event(c_, 0, rootOf(c_), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&notice));
    xcb_flush(c_);
}

bool WindowManagerLink::takenOn(std::uint32_t window) const {
    if (!c_) return false;
    const xcb_atom_t wmState = atom("WM_STATE");
    if (wmState == XCB_ATOM_NONE) return false;
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c_, xcb_get_property(c_, 0, window, wmState, wmState, 0, 2), nullptr);
    const bool withdrawn =
        !reply || reply->value_len == 0 || *static_cast<const std::uint32_t*>(xcb_get_property_value(reply)) == 0;
    std::free(reply);
    return !withdrawn;
}

void WindowManagerLink::keepOffTaskbarAndPager(std::uint32_t window) const {
    if (!c_) return;
    const xcb_atom_t states[] = {atom("_NET_WM_STATE_SKIP_TASKBAR"), atom("_NET_WM_STATE_SKIP_PAGER")};
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 2, states);
}

void WindowManagerLink::addSkipTaskbarBeforeMap(std::uint32_t window) const {
    if (!c_) return;
    const xcb_atom_t state = atom("_NET_WM_STATE");
    const xcb_atom_t skip = atom("_NET_WM_STATE_SKIP_TASKBAR");
    std::vector<xcb_atom_t> atoms;
    if (xcb_get_property_reply_t* reply =
            xcb_get_property_reply(c_, xcb_get_property(c_, 0, window, state, XCB_ATOM_ATOM, 0, 64), nullptr)) {
        if (reply->format == 32) {
            const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
            atoms.assign(values, values + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
    }
    for (xcb_atom_t a : atoms)
        if (a == skip) return;
    atoms.push_back(skip);
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(atoms.size()), atoms.data());
}

void WindowManagerLink::requestSkipTaskbar(std::uint32_t window, bool skip) const {
    if (!c_) return;
    // _NET_WM_STATE_ADD or _REMOVE; the last word is the source: a normal application.
    sendToRoot(window, "_NET_WM_STATE", {skip ? 1u : 0u, atom("_NET_WM_STATE_SKIP_TASKBAR"), 0, 1, 0});
}

void WindowManagerLink::activate(std::uint32_t window) const {
    if (!c_ || window == 0) return;
    sendToRoot(window, "_NET_ACTIVE_WINDOW", {2, XCB_CURRENT_TIME, 0, 0, 0});
}

std::optional<WindowManagerLink::Rect> WindowManagerLink::rectOnRoot(std::uint32_t window) const {
    if (!c_) return std::nullopt;
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window), nullptr);
    if (!geometry) return std::nullopt;
    const int width = geometry->width;
    const int height = geometry->height;
    std::free(geometry);
    xcb_translate_coordinates_reply_t* at =
        xcb_translate_coordinates_reply(c_, xcb_translate_coordinates(c_, window, rootOf(c_), 0, 0), nullptr);
    if (!at) return std::nullopt;
    const Rect rect{at->dst_x, at->dst_y, width, height};
    std::free(at);
    return rect;
}

std::uint32_t WindowManagerLink::outermostBelowRoot(std::uint32_t window) const {
    if (!c_) return window;
    const xcb_window_t root = rootOf(c_);
    for (int depth = 0; depth < 32; ++depth) {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, window), nullptr);
        const xcb_window_t parent = tree ? tree->parent : static_cast<xcb_window_t>(XCB_WINDOW_NONE);
        std::free(tree);
        if (parent == root || parent == XCB_WINDOW_NONE) break;
        window = parent;
    }
    return window;
}

}  // namespace qm
