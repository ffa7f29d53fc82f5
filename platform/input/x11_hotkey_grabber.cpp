// Global hot keys on X11: a passive key grab on the root window for each combination, once
// for every state of Caps Lock and Num Lock so the locks never stop a hot key, read on a
// thread of our own from a connection of our own.
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "core/model/log.hpp"
#include "platform/input/hotkey_grabber.hpp"
#include "platform/input/x11_keysyms.hpp"

namespace qm {
namespace {

constexpr std::string_view kLogCategory = "hotkeys";
constexpr std::uint8_t kBadAccess = 10;
constexpr std::uint32_t kNumLockKeysym = 0xff7f;
constexpr std::uint32_t kAltKeysym = 0xffe9;    // Alt_L
constexpr std::uint32_t kSuperKeysym = 0xffeb;  // Super_L

class UnavailableGrabber final : public HotkeyGrabber {
public:
    bool available() const override { return false; }
    GrabResult grab(std::uint32_t, const KeyCombo&) override { return GrabResult::unavailable; }
    void release(std::uint32_t) override {}
    void setPressHandler(std::function<void(std::uint32_t)>) override {}
};

class X11HotkeyGrabber final : public HotkeyGrabber {
public:
    X11HotkeyGrabber(xcb_connection_t* connection, int screenNumber) : c_(connection) {
        const xcb_setup_t* setup = xcb_get_setup(c_);
        auto screens = xcb_setup_roots_iterator(setup);
        for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
        root_ = screens.data->root;
        loadKeyboard(setup);
        if (::pipe(wake_) != 0) wake_[0] = wake_[1] = -1;
        thread_ = std::thread([this] { readEvents(); });
    }

    ~X11HotkeyGrabber() override {
        stop_ = true;
        poke();
        thread_.join();
        xcb_disconnect(c_);  // gives back every grab still held
        for (int fd : wake_)
            if (fd >= 0) ::close(fd);
    }

    bool available() const override { return true; }

    void setPressHandler(std::function<void(std::uint32_t)> handler) override {
        std::lock_guard lock(mutex_);
        handler_ = std::move(handler);
    }

    GrabResult grab(std::uint32_t number, const KeyCombo& combo) override {
        // Read the keyboard afresh: after a layout change keys may sit on other key codes.
        loadKeyboard(xcb_get_setup(c_));
        const auto keysym = keysymForKeyCode(combo.keyCode);
        const xcb_keycode_t keycode = keysym ? keycodeFor(*keysym) : 0;
        if (keycode == 0) {
            logWarning(kLogCategory, "No key on this keyboard for hot key " + combo.displayString() + ".");
            return GrabResult::taken;
        }
        const std::uint16_t mods = modifiersFor(combo.carbonModifiers);
        const std::vector<std::uint16_t> variants = lockVariants(numLockMask_);
        {
            // The server lets a client grab what it already holds; a second claim of one
            // combination is refused here, as another program's would be.
            std::lock_guard lock(mutex_);
            for (const auto& [n, held] : grabs_)
                if (held.keycode == keycode && held.mods == mods) return GrabResult::taken;
        }
        std::vector<std::uint16_t> grabbed;
        GrabResult result = GrabResult::grabbed;
        for (std::uint16_t variant : variants) {
            const auto cookie = xcb_grab_key_checked(c_, 1, root_, mods | variant, keycode, XCB_GRAB_MODE_ASYNC,
                                                     XCB_GRAB_MODE_ASYNC);
            if (xcb_generic_error_t* error = xcb_request_check(c_, cookie)) {
                result = GrabResult::taken;
                if (error->error_code != kBadAccess)
                    logWarning(kLogCategory, "Grabbing " + combo.displayString() + " failed with X error " +
                                                 std::to_string(error->error_code) + ".");
                free(error);
                break;
            }
            grabbed.push_back(mods | variant);
        }
        if (result != GrabResult::grabbed) {
            // All or nothing: give back the lock variants that did succeed.
            for (std::uint16_t m : grabbed) xcb_ungrab_key(c_, keycode, root_, m);
            xcb_flush(c_);
        } else {
            std::lock_guard lock(mutex_);
            grabs_[number] = Grab{keycode, mods, numLockMask_};
        }
        poke();
        return result;
    }

    void release(std::uint32_t number) override {
        Grab grab;
        {
            std::lock_guard lock(mutex_);
            auto it = grabs_.find(number);
            if (it == grabs_.end()) return;
            grab = it->second;
            grabs_.erase(it);
        }
        for (std::uint16_t variant : lockVariants(grab.numLockMask)) {
            const auto cookie = xcb_ungrab_key_checked(c_, grab.keycode, root_, grab.mods | variant);
            free(xcb_request_check(c_, cookie));
        }
        poke();
    }

private:
    struct Grab {
        xcb_keycode_t keycode = 0;
        std::uint16_t mods = 0;
        std::uint16_t numLockMask = 0;  // the Num Lock bit when it was grabbed
    };

    static std::vector<std::uint16_t> lockVariants(std::uint16_t numLock) {
        const std::uint16_t lock = XCB_MOD_MASK_LOCK;
        if (numLock == 0) return {0, lock};
        return {0, lock, numLock, static_cast<std::uint16_t>(lock | numLock)};
    }

    std::uint16_t modifiersFor(std::uint32_t carbon) const {
        std::uint16_t mods = 0;
        if (carbon & CarbonModifier::command) mods |= XCB_MOD_MASK_CONTROL;
        if (carbon & CarbonModifier::option) mods |= altMask_;
        if (carbon & CarbonModifier::shift) mods |= XCB_MOD_MASK_SHIFT;
        if (carbon & CarbonModifier::control) mods |= superMask_;
        return mods;
    }

    xcb_keycode_t keycodeFor(std::uint32_t keysym) const {
        // Prefer the key whose unshifted symbol it is, then any level.
        for (int column = 0; column < perKeycode_; ++column)
            for (std::size_t k = 0; k * perKeycode_ < keysyms_.size(); ++k)
                if (keysyms_[k * perKeycode_ + column] == keysym) return static_cast<xcb_keycode_t>(minKeycode_ + k);
        return 0;
    }

    void loadKeyboard(const xcb_setup_t* setup) {
        minKeycode_ = setup->min_keycode;
        const int count = setup->max_keycode - setup->min_keycode + 1;
        auto* mapping = xcb_get_keyboard_mapping_reply(
            c_, xcb_get_keyboard_mapping(c_, setup->min_keycode, static_cast<std::uint8_t>(count)), nullptr);
        if (mapping != nullptr) {
            perKeycode_ = mapping->keysyms_per_keycode;
            const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping);
            keysyms_.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(mapping));
            free(mapping);
        }
        // Which modifier bits Num Lock, Alt and Super sit on (usually Mod2, Mod1 and Mod4).
        auto* modmap = xcb_get_modifier_mapping_reply(c_, xcb_get_modifier_mapping(c_), nullptr);
        if (modmap == nullptr) return;
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(modmap);
        const int per = modmap->keycodes_per_modifier;
        auto maskOf = [&](std::uint32_t keysym) -> std::uint16_t {
            const xcb_keycode_t wanted = keycodeFor(keysym);
            if (wanted == 0) return 0;
            for (int mod = 3; mod < 8; ++mod)  // Mod1 to Mod5
                for (int i = 0; i < per; ++i)
                    if (codes[mod * per + i] == wanted) return static_cast<std::uint16_t>(1u << mod);
            return 0;
        };
        numLockMask_ = maskOf(kNumLockKeysym);
        if (auto alt = maskOf(kAltKeysym)) altMask_ = alt;
        if (auto super = maskOf(kSuperKeysym)) superMask_ = super;
        free(modmap);
    }

    void poke() {
        if (wake_[1] >= 0) {
            const char byte = 1;
            (void)!::write(wake_[1], &byte, 1);
        }
    }

    void readEvents() {
        const int xfd = xcb_get_file_descriptor(c_);
        while (!stop_) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
                const auto type = event->response_type & 0x7f;
                if (type == XCB_KEY_PRESS) {
                    const auto& press = *reinterpret_cast<xcb_key_press_event_t*>(event);
                    // The keyboard's automatic repeat sends a release and a press with one
                    // time stamp; holding a hot key down is still one press.
                    const bool repeat = press.detail == lastRelease_.keycode && press.time == lastRelease_.time;
                    if (!repeat) deliver(press);
                } else if (type == XCB_KEY_RELEASE) {
                    const auto& release = *reinterpret_cast<xcb_key_release_event_t*>(event);
                    lastRelease_ = {release.detail, release.time};
                }
                free(event);
            }
            if (xcb_connection_has_error(c_)) {
                logError(kLogCategory, "The connection to the display was lost; hot keys stop working.");
                return;
            }
            pollfd fds[2] = {{xfd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
            // The timeout covers events another thread's reply read already took off the socket.
            if (::poll(fds, wake_[0] >= 0 ? 2 : 1, 100) > 0 && (fds[1].revents & POLLIN)) {
                char drain[64];
                (void)!::read(wake_[0], drain, sizeof drain);
            }
        }
    }

    void deliver(const xcb_key_press_event_t& press) {
        std::function<void(std::uint32_t)> handler;
        std::uint32_t number = 0;
        {
            std::lock_guard lock(mutex_);
            for (const auto& [n, grab] : grabs_) {
                const auto ignored = static_cast<std::uint16_t>(XCB_MOD_MASK_LOCK | grab.numLockMask);
                const std::uint16_t state = press.state & static_cast<std::uint16_t>(~ignored) & 0xff;
                if (grab.keycode == press.detail && grab.mods == state) number = n;
            }
            handler = handler_;
        }
        if (number != 0 && handler) handler(number);
    }

    xcb_connection_t* c_;
    xcb_window_t root_ = 0;
    int minKeycode_ = 8;
    int perKeycode_ = 0;
    std::vector<xcb_keysym_t> keysyms_;
    std::uint16_t numLockMask_ = 0;
    std::uint16_t altMask_ = XCB_MOD_MASK_1;
    std::uint16_t superMask_ = XCB_MOD_MASK_4;

    std::mutex mutex_;
    std::map<std::uint32_t, Grab> grabs_;
    std::function<void(std::uint32_t)> handler_;

    struct Release {
        xcb_keycode_t keycode = 0;
        xcb_timestamp_t time = 0;
    };
    Release lastRelease_;  // read and written on the event thread only

    int wake_[2] = {-1, -1};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace

std::unique_ptr<HotkeyGrabber> makeX11HotkeyGrabber(const char* display) {
    int screen = 0;
    xcb_connection_t* c = xcb_connect(display, &screen);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        logWarning(kLogCategory, "No X display: global hot keys are unavailable.");
        return std::make_unique<UnavailableGrabber>();
    }
    return std::make_unique<X11HotkeyGrabber>(c, screen);
}

}  // namespace qm
