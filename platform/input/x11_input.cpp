#include "platform/input/x11_input.hpp"

#include <png.h>
#include <poll.h>
#include <xcb/screensaver.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>
#include <xcb/xinput.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace qm {

namespace {

std::int64_t monotonicNow() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One connection and its root window; null members when the display cannot be opened.
struct Connection {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;

    Connection() {
        int screenNumber = 0;
        c = xcb_connect(nullptr, &screenNumber);
        if (!c || xcb_connection_has_error(c)) {
            if (c) xcb_disconnect(c);
            c = nullptr;
            return;
        }
        auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
        for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
        if (!it.rem) {
            xcb_disconnect(c);
            c = nullptr;
            return;
        }
        root = it.data->root;
    }
    ~Connection() {
        if (c) xcb_disconnect(c);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    explicit operator bool() const { return c != nullptr; }
};

std::optional<Point2> queryPointer(xcb_connection_t* c, xcb_window_t root) {
    auto* reply = xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr);
    if (!reply) return std::nullopt;
    Point2 p{static_cast<double>(reply->root_x), static_cast<double>(reply->root_y)};
    std::free(reply);
    return p;
}

class X11Pointer final : public PointerReader {
public:
    std::optional<Point2> position() override { return queryPointer(conn_.c, conn_.root); }
    Connection conn_;
};

class X11CursorImages final : public CursorImageReader {
public:
    std::optional<CursorImage> current() override {
        auto* reply = xcb_xfixes_get_cursor_image_reply(conn_.c, xcb_xfixes_get_cursor_image(conn_.c), nullptr);
        if (!reply) return std::nullopt;
        CursorImage image;
        image.serial = reply->cursor_serial;
        image.width = reply->width;
        image.height = reply->height;
        image.hotspotX = reply->xhot;
        image.hotspotY = reply->yhot;
        const std::uint32_t* pixels = xcb_xfixes_get_cursor_image_cursor_image(reply);
        const int count = xcb_xfixes_get_cursor_image_cursor_image_length(reply);
        if (pixels && count >= image.width * image.height)
            image.argb.assign(pixels, pixels + static_cast<std::size_t>(image.width) * image.height);
        else
            image.width = image.height = 0;
        std::free(reply);
        return image;
    }
    Connection conn_;
};

bool queryXInput22(xcb_connection_t* c) {
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_input_id);
    if (!ext || !ext->present) return false;
    auto* reply = xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr);
    if (!reply) return false;
    const bool ok = reply->major_version > 2 || (reply->major_version == 2 && reply->minor_version >= 2);
    std::free(reply);
    return ok;
}

class X11RawInput final : public RawInputMonitor {
public:
    explicit X11RawInput(RawInputHandler handler) : handler_(std::move(handler)) {}

    bool open() {
        if (!conn_ || !queryXInput22(conn_.c)) return false;
        opcode_ = xcb_get_extension_data(conn_.c, &xcb_input_id)->major_opcode;
        loadKeyboardMapping();
        struct {
            xcb_input_event_mask_t head;
            std::uint32_t mask;
        } selection{};
        selection.head.deviceid = XCB_INPUT_DEVICE_ALL_MASTER;
        selection.head.mask_len = 1;
        selection.mask = XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE |
                         XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE;
        auto* error = xcb_request_check(conn_.c, xcb_input_xi_select_events_checked(conn_.c, conn_.root, 1, &selection.head));
        if (error) {
            std::free(error);
            return false;
        }
        thread_ = std::thread([this] { run(); });
        return true;
    }

    ~X11RawInput() override {
        running_ = false;
        if (thread_.joinable()) thread_.join();
    }

private:
    void loadKeyboardMapping() {
        const xcb_setup_t* setup = xcb_get_setup(conn_.c);
        minKeycode_ = setup->min_keycode;
        const int count = setup->max_keycode - setup->min_keycode + 1;
        auto* reply = xcb_get_keyboard_mapping_reply(
            conn_.c, xcb_get_keyboard_mapping(conn_.c, setup->min_keycode, static_cast<std::uint8_t>(count)), nullptr);
        if (!reply) return;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
        const int per = reply->keysyms_per_keycode;
        const int length = xcb_get_keyboard_mapping_keysyms_length(reply);
        for (int k = 0; k < count && per > 0 && (k + 1) * per <= length; ++k) unshifted_.push_back(syms[k * per]);
        std::free(reply);
    }

    std::uint32_t keysymOf(std::uint32_t keycode) const {
        if (keycode < minKeycode_ || keycode - minKeycode_ >= unshifted_.size()) return 0;
        return unshifted_[keycode - minKeycode_];
    }

    void run() {
        const int fd = xcb_get_file_descriptor(conn_.c);
        while (running_) {
            pollfd p{fd, POLLIN, 0};
            ::poll(&p, 1, 50);
            while (xcb_generic_event_t* event = xcb_poll_for_event(conn_.c)) {
                handle(event);
                std::free(event);
            }
            if (xcb_connection_has_error(conn_.c)) break;
        }
    }

    void handle(xcb_generic_event_t* event) {
        if ((event->response_type & 0x7f) != XCB_GE_GENERIC) return;
        auto* ge = reinterpret_cast<xcb_ge_generic_event_t*>(event);
        if (ge->extension != opcode_) return;
        RawInput input;
        input.host = monotonicNow();
        switch (ge->event_type) {
        case XCB_INPUT_RAW_KEY_PRESS:
        case XCB_INPUT_RAW_KEY_RELEASE: {
            auto* key = reinterpret_cast<xcb_input_raw_key_press_event_t*>(event);
            input.kind = ge->event_type == XCB_INPUT_RAW_KEY_PRESS ? RawInput::Kind::keyDown : RawInput::Kind::keyUp;
            input.detail = key->detail;
            input.keysym = keysymOf(key->detail);
            input.windowTime = key->time;
            break;
        }
        case XCB_INPUT_RAW_BUTTON_PRESS:
        case XCB_INPUT_RAW_BUTTON_RELEASE: {
            auto* button = reinterpret_cast<xcb_input_raw_button_press_event_t*>(event);
            input.kind =
                ge->event_type == XCB_INPUT_RAW_BUTTON_PRESS ? RawInput::Kind::buttonDown : RawInput::Kind::buttonUp;
            input.detail = button->detail;
            input.windowTime = button->time;
            input.position = queryPointer(conn_.c, conn_.root);
            break;
        }
        default:
            return;
        }
        handler_(input);
    }

    RawInputHandler handler_;
    Connection conn_;
    std::uint8_t opcode_ = 0;
    std::uint32_t minKeycode_ = 0;
    std::vector<std::uint32_t> unshifted_;
    std::atomic<bool> running_{true};
    std::thread thread_;
};

class X11ScreenSaverHold final : public ScreenSaverHold {
public:
    bool suspend() {
        if (!conn_) return false;
        const xcb_query_extension_reply_t* ext = xcb_get_extension_data(conn_.c, &xcb_screensaver_id);
        if (!ext || !ext->present) return false;
        auto* version = xcb_screensaver_query_version_reply(conn_.c, xcb_screensaver_query_version(conn_.c, 1, 1), nullptr);
        if (!version) return false;
        std::free(version);
        xcb_screensaver_suspend(conn_.c, 1);
        xcb_flush(conn_.c);
        suspended_ = true;
        return true;
    }
    ~X11ScreenSaverHold() override {
        // A hold that never suspended (no X server, no extension) has nothing to release.
        if (!suspended_) return;
        xcb_screensaver_suspend(conn_.c, 0);
        xcb_flush(conn_.c);
    }
    Connection conn_;
    bool suspended_ = false;
};

}  // namespace

std::unique_ptr<PointerReader> openX11Pointer() {
    auto reader = std::make_unique<X11Pointer>();
    if (!reader->conn_) return nullptr;
    return reader;
}

std::unique_ptr<CursorImageReader> openX11CursorImages() {
    auto reader = std::make_unique<X11CursorImages>();
    if (!reader->conn_) return nullptr;
    auto* version = xcb_xfixes_query_version_reply(reader->conn_.c, xcb_xfixes_query_version(reader->conn_.c, 4, 0),
                                                   nullptr);
    if (!version) return nullptr;
    std::free(version);
    return reader;
}

std::function<std::optional<Rect2>(std::uint32_t)> openX11WindowFrames() {
    auto conn = std::make_shared<Connection>();
    if (!*conn) return {};
    return [conn](std::uint32_t window) -> std::optional<Rect2> {
        auto* geometry = xcb_get_geometry_reply(conn->c, xcb_get_geometry(conn->c, window), nullptr);
        if (!geometry) return std::nullopt;
        const double width = geometry->width, height = geometry->height;
        std::free(geometry);
        auto* origin = xcb_translate_coordinates_reply(
            conn->c, xcb_translate_coordinates(conn->c, window, conn->root, 0, 0), nullptr);
        if (!origin) return std::nullopt;
        Rect2 frame{static_cast<double>(origin->dst_x), static_cast<double>(origin->dst_y), width, height};
        std::free(origin);
        return frame;
    };
}

std::unique_ptr<RawInputMonitor> openX11RawInput(RawInputHandler handler) {
    auto monitor = std::make_unique<X11RawInput>(std::move(handler));
    if (!monitor->open()) return nullptr;
    return monitor;
}

bool x11RawInputAvailable() {
    Connection conn;
    return conn && queryXInput22(conn.c);
}

std::set<std::int64_t> x11ClientProcesses() {
    std::set<std::int64_t> processes;
    Connection conn;
    if (!conn) return processes;
    const auto atom = [&conn](const char* name) -> xcb_atom_t {
        auto* reply = xcb_intern_atom_reply(conn.c, xcb_intern_atom(conn.c, 1, std::strlen(name), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return value;
    };
    const xcb_atom_t clients = atom("_NET_CLIENT_LIST"), pid = atom("_NET_WM_PID");
    if (clients == XCB_ATOM_NONE || pid == XCB_ATOM_NONE) return processes;
    auto* list = xcb_get_property_reply(
        conn.c, xcb_get_property(conn.c, 0, conn.root, clients, XCB_ATOM_WINDOW, 0, 4096), nullptr);
    if (!list) return processes;
    const auto* windows = static_cast<const xcb_window_t*>(xcb_get_property_value(list));
    const int count = xcb_get_property_value_length(list) / static_cast<int>(sizeof(xcb_window_t));
    std::vector<xcb_get_property_cookie_t> cookies;
    for (int i = 0; i < count; ++i)
        cookies.push_back(xcb_get_property(conn.c, 0, windows[i], pid, XCB_ATOM_CARDINAL, 0, 1));
    for (const auto cookie : cookies) {
        auto* reply = xcb_get_property_reply(conn.c, cookie, nullptr);
        if (reply && xcb_get_property_value_length(reply) == 4)
            processes.insert(*static_cast<const std::uint32_t*>(xcb_get_property_value(reply)));
        std::free(reply);
    }
    std::free(list);
    return processes;
}

std::unique_ptr<ScreenSaverHold> holdX11ScreenSaver() {
    auto hold = std::make_unique<X11ScreenSaverHold>();
    if (!hold->suspend()) return nullptr;
    return hold;
}

bool writeRGBAPNG(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba) {
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<std::size_t>(width) * height * 4) return false;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    const bool ok = png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

}  // namespace qm
