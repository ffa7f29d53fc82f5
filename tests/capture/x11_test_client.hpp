#pragma once
// A plain X client for the screen tests: solid-coloured windows placed where a test wants
// them, owned by whichever process id it claims (_NET_WM_PID).
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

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
        xcb_map_window(conn_, id);
        sync();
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

    // False once the server has gone.
    bool recolour(xcb_window_t id, std::uint32_t rgb) {
        xcb_change_window_attributes(conn_, id, XCB_CW_BACK_PIXEL, &rgb);
        xcb_clear_area(conn_, 0, id, 0, 0, 0, 0);
        return xcb_flush(conn_) > 0 && !xcb_connection_has_error(conn_);
    }

    void raise(xcb_window_t id) {
        const std::uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(conn_, id, XCB_CONFIG_WINDOW_STACK_MODE, &above);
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
