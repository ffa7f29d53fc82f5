#pragma once
// A plain X client for the screen tests: solid-coloured windows placed where a test wants
// them, owned by whichever process id it claims (_NET_WM_PID), and noise painted into them.
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>
#include <algorithm>

namespace qm::testing {

class X11TestClient {
public:
    X11TestClient() {
        conn_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(conn_)) throw std::runtime_error("no X display");
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data;
    }
    ~X11TestClient() { xcb_disconnect(conn_); }

    // A mapped window filled with 0xRRGGBB, claiming `pid` as its owner (0: no claim).
    xcb_window_t window(int x, int y, int w, int h, std::uint32_t rgb, std::int64_t pid, const std::string& title = "test") {
        const xcb_window_t id = xcb_generate_id(conn_);
        const std::uint32_t values[] = {rgb, 1};  // background pixel, override-redirect off
        xcb_create_window(conn_, XCB_COPY_FROM_PARENT, id, screen_->root, static_cast<std::int16_t>(x),
                          static_cast<std::int16_t>(y), static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual, XCB_CW_BACK_PIXEL, values);
        if (pid > 0) {
            const auto pidValue = static_cast<std::uint32_t>(pid);
            xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, id, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pidValue);
        }
        xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            static_cast<std::uint32_t>(title.size()), title.data());
        // A window manager keeps a position the user asked for, and draws no frame around a
        // window that asks for none: the window shows exactly where the test put it.
        std::uint32_t sizeHints[18] = {};
        sizeHints[0] = 1 | 2 | 4 | 8;  // USPosition, USSize, PPosition, PSize
        sizeHints[1] = static_cast<std::uint32_t>(x);
        sizeHints[2] = static_cast<std::uint32_t>(y);
        sizeHints[3] = static_cast<std::uint32_t>(w);
        sizeHints[4] = static_cast<std::uint32_t>(h);
        xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18,
                            sizeHints);
        const std::uint32_t noDecorations[5] = {2, 0, 0, 0, 0};  // flags: decorations; none
        const xcb_atom_t motif = atom("_MOTIF_WM_HINTS");
        xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, id, motif, motif, 32, 5, noDecorations);
        xcb_map_window(conn_, id);
        waitUntilShownAt(id, x, y);
        return id;
    }

    // A window held inside `parent`, as a tray holds an icon.
    xcb_window_t embedded(xcb_window_t parent, int x, int y, int w, int h, std::uint32_t rgb) {
        const xcb_window_t id = xcb_generate_id(conn_);
        xcb_create_window(conn_, XCB_COPY_FROM_PARENT, id, parent, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                          static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen_->root_visual, XCB_CW_BACK_PIXEL, &rgb);
        xcb_map_window(conn_, id);
        sync();
        return id;
    }

    // A window of a program held in `frame` as a window manager holds one: with WM_STATE.
    xcb_window_t framed(xcb_window_t frame, int w, int h, std::uint32_t rgb) {
        const xcb_window_t id = embedded(frame, 0, 0, w, h, rgb);
        const std::uint32_t normal[2] = {1, 0};  // NormalState, no icon window
        const xcb_atom_t state = atom("WM_STATE");
        xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, id, state, state, 32, 2, normal);
        sync();
        return id;
    }

    // The window keeps no background of its own: what was drawn in it stays until drawn over,
    // as in the frames of some window managers.
    void dropBackground(xcb_window_t id) {
        const std::uint32_t none = XCB_BACK_PIXMAP_NONE;
        xcb_change_window_attributes(conn_, id, XCB_CW_BACK_PIXMAP, &none);
        sync();
    }

    // As a program hides its window: unmapped by its own hand, still in its frame until the
    // window manager hears of it.
    void unmap(xcb_window_t id) {
        xcb_unmap_window(conn_, id);
        sync();
    }

    // As a window manager lets a hidden window go: unmapped, out of its frame and back on the
    // root, with the frame still up.
    void letGo(xcb_window_t id, int x, int y) {
        xcb_unmap_window(conn_, id);
        xcb_reparent_window(conn_, id, screen_->root, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
        xcb_delete_property(conn_, id, atom("WM_STATE"));
        sync();
    }

    // The colour (0xRRGGBB) that the screen shows at (x, y).
    std::uint32_t screenColourAt(int x, int y) {
        auto* image = xcb_get_image_reply(
            conn_, xcb_get_image(conn_, XCB_IMAGE_FORMAT_Z_PIXMAP, screen_->root, static_cast<std::int16_t>(x),
                                 static_cast<std::int16_t>(y), 1, 1, ~0u),
            nullptr);
        std::uint32_t rgb = 0;
        if (image && xcb_get_image_data_length(image) >= 4) std::memcpy(&rgb, xcb_get_image_data(image), 4);
        std::free(image);
        return rgb & 0xffffffu;
    }

    // Moves the window's top-left corner to (x, y) and waits until it is there.
    void move(xcb_window_t id, int x, int y) {
        const std::uint32_t values[] = {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)};
        xcb_configure_window(conn_, id, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
        waitUntilShownAt(id, x, y);
    }

    // False once the server has gone.
    bool recolour(xcb_window_t id, std::uint32_t rgb) {
        xcb_change_window_attributes(conn_, id, XCB_CW_BACK_PIXEL, &rgb);
        xcb_clear_area(conn_, 0, id, 0, 0, 0, 0);
        return xcb_flush(conn_) > 0 && !xcb_connection_has_error(conn_);
    }

    // Paints the window's top-left w × h pixels with noise drawn from `seed`: pictures an encoder
    // cannot squeeze, for tests that need a track to grow fast.
    void noise(xcb_window_t id, int w, int h, std::uint32_t seed) {
        const xcb_gcontext_t gc = xcb_generate_id(conn_);
        xcb_create_gc(conn_, gc, id, 0, nullptr);
        constexpr int band = 32;
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * band);
        std::uint32_t state = seed * 2654435761u + 1;
        for (int y = 0; y < h; y += band) {
            const int rows = std::min(band, h - y);
            for (auto& p : pixels) {
                state ^= state << 13;
                state ^= state >> 17;
                state ^= state << 5;
                p = state & 0xffffffu;
            }
            xcb_put_image(conn_, XCB_IMAGE_FORMAT_Z_PIXMAP, id, gc, static_cast<std::uint16_t>(w),
                          static_cast<std::uint16_t>(rows), 0, static_cast<std::int16_t>(y), 0, screen_->root_depth,
                          static_cast<std::uint32_t>(w * rows * 4), reinterpret_cast<const std::uint8_t*>(pixels.data()));
        }
        xcb_free_gc(conn_, gc);
        xcb_flush(conn_);
    }

    // Raises the window and waits until it is on top: of the manager's stacking list when a
    // manager runs, else of the root window's children.
    void raise(xcb_window_t id) {
        const std::uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(conn_, id, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        xcb_flush(conn_);
        waitFor([&] { return topWindow() == id; });
        sync();
    }

    void destroy(xcb_window_t id) {
        xcb_destroy_window(conn_, id);
        sync();
    }

    // Waits until the server has done everything asked so far.
    void sync() {
        std::free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

private:
    // Polls `ready` for up to 30 s; the test then looks for itself at what it finds.
    template <typename Ready>
    static void waitFor(Ready ready) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!ready() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    // Waits until the window is viewable with its top-left corner at (x, y) on the root.
    void waitUntilShownAt(xcb_window_t id, int x, int y) {
        waitFor([&] {
            auto* attributes = xcb_get_window_attributes_reply(conn_, xcb_get_window_attributes(conn_, id), nullptr);
            const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(attributes);
            if (!viewable) return false;
            auto* at = xcb_translate_coordinates_reply(conn_, xcb_translate_coordinates(conn_, id, screen_->root, 0, 0),
                                                       nullptr);
            const bool placed = at && at->dst_x == x && at->dst_y == y;
            std::free(at);
            return placed;
        });
        sync();
    }

    // The window on top: the last of _NET_CLIENT_LIST_STACKING when a manager keeps one, else
    // the root's topmost child.
    xcb_window_t topWindow() {
        xcb_window_t top = 0;
        auto* stacking = xcb_get_property_reply(
            conn_, xcb_get_property(conn_, 0, screen_->root, atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW, 0, 4096),
            nullptr);
        if (stacking && stacking->format == 32 && xcb_get_property_value_length(stacking) >= 4) {
            const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(stacking));
            top = ids[xcb_get_property_value_length(stacking) / 4 - 1];
        }
        std::free(stacking);
        if (top) return top;
        auto* tree = xcb_query_tree_reply(conn_, xcb_query_tree(conn_, screen_->root), nullptr);
        if (tree && xcb_query_tree_children_length(tree) > 0)
            top = xcb_query_tree_children(tree)[xcb_query_tree_children_length(tree) - 1];
        std::free(tree);
        return top;
    }

    xcb_atom_t atom(const char* name) {
        auto* reply = xcb_intern_atom_reply(conn_, xcb_intern_atom(conn_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : 0;
        std::free(reply);
        return a;
    }

    xcb_connection_t* conn_;
    xcb_screen_t* screen_;
};

}  // namespace qm::testing
