#include "platform/capture/x11_own_windows.hpp"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace qm {

namespace {

struct Free {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, Free>;

class Connection final : public X11OwnWindows {
public:
    explicit Connection(xcb_connection_t* c) : c_(c) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        Reply<xcb_intern_atom_reply_t> atom(
            xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, 11, "_NET_WM_PID"), nullptr));
        netPid_ = atom ? atom->atom : xcb_atom_t{XCB_ATOM_NONE};
    }
    ~Connection() override { xcb_disconnect(c_); }

    // Every request of a step is sent before any answer is awaited: the root's children (the
    // manager's frames and unmanaged windows), then their owners and the windows the frames hold.
    std::vector<X11WindowPlace> places(std::int64_t pid) override {
        std::lock_guard guard(lock_);
        std::vector<X11WindowPlace> found;
        if (xcb_connection_has_error(c_) || netPid_ == XCB_ATOM_NONE) return found;
        const std::vector<xcb_window_t> tops = children(root_);
        std::vector<xcb_get_window_attributes_cookie_t> attributes;
        std::vector<xcb_query_tree_cookie_t> trees;
        for (xcb_window_t top : tops) {
            attributes.push_back(xcb_get_window_attributes(c_, top));
            trees.push_back(xcb_query_tree(c_, top));
        }
        struct Candidate {
            xcb_window_t window, top;
            xcb_get_property_cookie_t owner;
            xcb_get_window_attributes_cookie_t attributes;
        };
        std::vector<Candidate> candidates;
        std::vector<xcb_window_t> viewableTops;
        for (std::size_t i = 0; i < tops.size(); ++i) {
            Reply<xcb_get_window_attributes_reply_t> a(xcb_get_window_attributes_reply(c_, attributes[i], nullptr));
            Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c_, trees[i], nullptr));
            if (!a || a->map_state != XCB_MAP_STATE_VIEWABLE) continue;
            auto ask = [&](xcb_window_t w) {
                candidates.push_back({w, tops[i], xcb_get_property(c_, 0, w, netPid_, XCB_ATOM_CARDINAL, 0, 1),
                                      xcb_get_window_attributes(c_, w)});
            };
            ask(tops[i]);
            if (tree) {
                const xcb_window_t* held = xcb_query_tree_children(tree.get());
                for (int k = 0; k < xcb_query_tree_children_length(tree.get()); ++k) ask(held[k]);
            }
        }
        std::vector<std::pair<xcb_window_t, xcb_get_geometry_cookie_t>> owned;
        xcb_window_t lastTop = XCB_WINDOW_NONE;
        for (const Candidate& c : candidates) {
            Reply<xcb_get_property_reply_t> owner(xcb_get_property_reply(c_, c.owner, nullptr));
            Reply<xcb_get_window_attributes_reply_t> a(xcb_get_window_attributes_reply(c_, c.attributes, nullptr));
            if (!owner || !a || a->map_state != XCB_MAP_STATE_VIEWABLE || xcb_get_property_value_length(owner.get()) < 4)
                continue;
            std::uint32_t value = 0;
            std::memcpy(&value, xcb_get_property_value(owner.get()), 4);
            // One place per frame: the window it holds or the unmanaged window itself.
            if (static_cast<std::int64_t>(value) != pid || c.top == lastTop) continue;
            lastTop = c.top;
            owned.emplace_back(c.window, xcb_get_geometry(c_, c.top));
        }
        for (const auto& [window, cookie] : owned) {
            Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c_, cookie, nullptr));
            if (!g) continue;
            found.push_back({window, Rect2(g->x, g->y, g->width + 2.0 * g->border_width,
                                           g->height + 2.0 * g->border_width)});
        }
        return found;
    }

private:
    std::vector<xcb_window_t> children(xcb_window_t w) {
        Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c_, xcb_query_tree(c_, w), nullptr));
        if (!tree) return {};
        const xcb_window_t* ids = xcb_query_tree_children(tree.get());
        return {ids, ids + xcb_query_tree_children_length(tree.get())};
    }

    std::mutex lock_;
    xcb_connection_t* c_;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    xcb_atom_t netPid_ = XCB_ATOM_NONE;
};

}  // namespace

std::unique_ptr<X11OwnWindows> openX11OwnWindows() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return nullptr;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (!c || xcb_connection_has_error(c)) {
        if (c) xcb_disconnect(c);
        return nullptr;
    }
    return std::make_unique<Connection>(c);
}

}  // namespace qm
