// Global hot keys on the private Xvfb display of this run, pressed with xdotool.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/settings/app_settings.hpp"
#include "core/settings/user_defaults.hpp"
#include "platform/input/hotkey_manager.hpp"
#include "platform/input/hotkey_printing.hpp"
#include "platform/input/x11_keysyms.hpp"

namespace qm {
namespace {

using namespace CarbonModifier;
using namespace std::chrono_literals;

// Another X client of the test, holding grabs of its own.
class OtherClient {
public:
    OtherClient() : c_(xcb_connect(nullptr, nullptr)) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    }
    ~OtherClient() { xcb_disconnect(c_); }

    xcb_keycode_t keycode(xcb_keysym_t keysym) {
        const xcb_setup_t* setup = xcb_get_setup(c_);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        auto* reply = xcb_get_keyboard_mapping_reply(
            c_, xcb_get_keyboard_mapping(c_, setup->min_keycode, static_cast<std::uint8_t>(count)), nullptr);
        xcb_keycode_t found = 0;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
        for (int k = 0; k < count && found == 0; ++k)
            if (syms[k * reply->keysyms_per_keycode] == keysym) found = static_cast<xcb_keycode_t>(setup->min_keycode + k);
        free(reply);
        return found;
    }
    // True when the grab succeeded, false on BadAccess (someone else holds it).
    bool grab(xcb_keysym_t keysym, std::uint16_t mods) {
        auto cookie = xcb_grab_key_checked(c_, 1, root_, mods, keycode(keysym), XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        xcb_generic_error_t* error = xcb_request_check(c_, cookie);
        const bool ok = error == nullptr;
        free(error);
        return ok;
    }
    void ungrab(xcb_keysym_t keysym, std::uint16_t mods) {
        free(xcb_request_check(c_, xcb_ungrab_key_checked(c_, keycode(keysym), root_, mods)));
    }
    // Puts `keysym` on the key that bears `onKeysym` now and the reverse, as a layout change
    // does (for "r" and "q" that is a small part of moving to another layout).
    void swapKeys(xcb_keysym_t keysym, xcb_keysym_t onKeysym) {
        const xcb_keycode_t a = keycode(keysym);
        const xcb_keycode_t b = keycode(onKeysym);
        for (const auto& [code, sym] : {std::pair{a, onKeysym}, std::pair{b, keysym}}) {
            const xcb_keysym_t syms[2] = {sym, sym};
            free(xcb_request_check(c_, xcb_change_keyboard_mapping_checked(c_, 1, code, 2, syms)));
        }
    }
    std::uint16_t pointerState() {
        auto* reply = xcb_query_pointer_reply(c_, xcb_query_pointer(c_, root_), nullptr);
        const std::uint16_t mask = reply ? reply->mask : 0;
        free(reply);
        return mask;
    }

private:
    xcb_connection_t* c_;
    xcb_window_t root_ = 0;
};

constexpr std::uint16_t kCtrlSuper = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_4;

class X11HotkeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run through scripts/with-services.sh --x11";
        std::string folder = (std::filesystem::temp_directory_path() / "qm-x11-hotkeys-XXXXXX").string();
        ASSERT_NE(::mkdtemp(folder.data()), nullptr);
        dir = folder;
        file = dir / "settings.json";
        defaults = std::make_unique<UserDefaults>(file);
        const std::filesystem::path none = "/nonexistent";
        settings = std::make_unique<AppSettings>(*defaults, SettingsPaths{none, none, none, none, none});
        manager = std::make_unique<HotkeyManager>(makeX11HotkeyGrabber(), *defaults, [this](std::function<void()> work) {
            std::lock_guard lock(mutex);
            queue.push_back(std::move(work));
        });
        manager->setOnAction([this](HotkeyAction a) { acted.push_back(a); });
    }
    void TearDown() override {
        manager.reset();
        std::filesystem::remove_all(dir);
    }

    void xdotool(const std::string& arguments) {
        ASSERT_EQ(std::system(("xdotool " + arguments).c_str()), 0) << arguments;
    }
    void press(const std::string& keys) { xdotool("key " + keys); }
    // Runs the main queue like an event loop for `wait`, or until `count` actions have arrived.
    void runMainQueue(std::chrono::milliseconds wait, std::size_t count = SIZE_MAX) {
        const auto end = std::chrono::steady_clock::now() + wait;
        while (std::chrono::steady_clock::now() < end && acted.size() < count) {
            std::vector<std::function<void()>> work;
            {
                std::lock_guard lock(mutex);
                work.swap(queue);
            }
            for (auto& w : work) w();
            std::this_thread::sleep_for(5ms);
        }
    }

    std::filesystem::path dir;
    std::filesystem::path file;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<HotkeyManager> manager;
    std::mutex mutex;
    std::vector<std::function<void()>> queue;
    std::vector<HotkeyAction> acted;
};

TEST_F(X11HotkeyTest, TheDefaultStartStopCombinationFiresOncePerPress) {
    manager->registerHotkeys(false);
    ASSERT_TRUE(manager->available());
    EXPECT_TRUE(manager->conflicts().empty());
    EXPECT_EQ(manager->actionsByID().size(), 2u);

    press("ctrl+super+r");
    runMainQueue(3000ms, 1);
    runMainQueue(300ms);  // and nothing more arrives
    EXPECT_EQ(acted, std::vector<HotkeyAction>{HotkeyAction::startStop});
    press("ctrl+super+r");
    runMainQueue(3000ms, 2);
    EXPECT_EQ(acted, (std::vector<HotkeyAction>{HotkeyAction::startStop, HotkeyAction::startStop}));
    acted.clear();

    // Not registered while idle: the pause combination goes to whoever has the focus.
    press("ctrl+super+p");
    runMainQueue(300ms);
    EXPECT_TRUE(acted.empty());

    press("ctrl+alt+Return");
    runMainQueue(3000ms, 1);
    EXPECT_EQ(acted, std::vector<HotkeyAction>{HotkeyAction::showPicker});
}

TEST_F(X11HotkeyTest, HoldingTheKeysDownIsOnePress) {
    manager->registerHotkeys(false);
    // Long enough for the keyboard's automatic repeat to start (after 660 ms by default).
    xdotool("keydown ctrl+super+r sleep 1.5 keyup r keyup ctrl+super");
    runMainQueue(500ms);
    EXPECT_EQ(acted, std::vector<HotkeyAction>{HotkeyAction::startStop});
}

TEST_F(X11HotkeyTest, LocksDoNotStopAHotKey) {
    manager->registerHotkeys(false);
    OtherClient observer;
    press("Num_Lock");
    ASSERT_NE(observer.pointerState() & XCB_MOD_MASK_2, 0) << "Num Lock did not come on";
    press("ctrl+super+r");
    runMainQueue(3000ms, 1);
    press("Caps_Lock");
    press("ctrl+super+r");
    runMainQueue(3000ms, 2);
    press("Num_Lock");
    press("Caps_Lock");
    EXPECT_EQ(observer.pointerState() & (XCB_MOD_MASK_2 | XCB_MOD_MASK_LOCK), 0);
    EXPECT_EQ(acted, (std::vector<HotkeyAction>{HotkeyAction::startStop, HotkeyAction::startStop}));
}

TEST_F(X11HotkeyTest, TheNextPassFollowsAChangedKeyboardLayout) {
    manager->registerHotkeys(false);
    OtherClient other;
    other.swapKeys('r', 'q');
    manager->registerHotkeys(false);
    press("ctrl+super+r");  // xdotool finds R on its new key
    runMainQueue(3000ms, 1);
    other.swapKeys('q', 'r');
    manager->registerHotkeys(false);
    press("ctrl+super+r");
    runMainQueue(3000ms, 2);
    EXPECT_EQ(acted, (std::vector<HotkeyAction>{HotkeyAction::startStop, HotkeyAction::startStop}));
}

TEST_F(X11HotkeyTest, ACombinationAnotherClientHoldsIsAConflict) {
    OtherClient other;
    ASSERT_TRUE(other.grab('r', kCtrlSuper));
    manager->registerHotkeys(true);
    EXPECT_EQ(manager->conflicts(), std::set<HotkeyAction>{HotkeyAction::startStop});
    EXPECT_EQ(manager->actionsByID().count(1), 0u);
    EXPECT_EQ(manager->actionsByID().size(), 4u);

    // Once the other client lets go, the next pass takes it.
    other.ungrab('r', kCtrlSuper);
    manager->registerHotkeys(true);
    EXPECT_TRUE(manager->conflicts().empty());
    EXPECT_EQ(manager->actionsByID().size(), 5u);
}

TEST_F(X11HotkeyTest, OfTwoActionsWithOneCombinationTheLaterIsRefused) {
    settings->setHotkey(KeyCombo{15, control | command}, HotkeyAction::prompter);
    manager->registerHotkeys(true);
    EXPECT_EQ(manager->conflicts(), std::set<HotkeyAction>{HotkeyAction::prompter});
    press("ctrl+super+r");
    runMainQueue(3000ms, 1);
    runMainQueue(200ms);
    EXPECT_EQ(acted, std::vector<HotkeyAction>{HotkeyAction::startStop});
    // Registering again without the duplicate keeps the combination held for start/stop.
    settings->setHotkey(std::nullopt, HotkeyAction::prompter);
    manager->registerHotkeys(true);
    OtherClient other;
    EXPECT_FALSE(other.grab('r', kCtrlSuper));
}

TEST_F(X11HotkeyTest, ANewPassGivesBackWhatTheLastOneHeld) {
    manager->registerHotkeys(true);
    OtherClient other;
    EXPECT_FALSE(other.grab('r', kCtrlSuper));
    EXPECT_FALSE(other.grab('p', kCtrlSuper));
    EXPECT_FALSE(other.grab('r', kCtrlSuper | XCB_MOD_MASK_LOCK));  // every lock variant is held

    manager->registerHotkeys(false);  // the take ended: pause is free again
    EXPECT_TRUE(other.grab('p', kCtrlSuper));
    settings->setHotkey(std::nullopt, HotkeyAction::startStop);
    manager->registerHotkeys(false);
    EXPECT_TRUE(other.grab('r', kCtrlSuper));
    EXPECT_TRUE(other.grab('r', kCtrlSuper | XCB_MOD_MASK_LOCK));
    EXPECT_TRUE(manager->conflicts().empty());
}

// Each modifier, and keys of each kind, reach the manager as the combination they are stored as.
TEST_F(X11HotkeyTest, CombinationsWithEachModifierFire) {
    const std::vector<std::pair<KeyCombo, const char*>> rows = {
        {{3, command}, "ctrl+f"},
        {{3, option}, "alt+f"},
        {{3, shift | command}, "ctrl+shift+f"},
        {{3, control}, "super+f"},
        {{122, option | shift}, "alt+shift+F1"},
        {{47, control | option}, "alt+super+period"},
        {{49, command}, "ctrl+space"},
        {{123, command | option | shift | control}, "ctrl+alt+shift+super+Left"},
    };
    for (const auto& [combo, keys] : rows) {
        SCOPED_TRACE(keys);
        settings->setHotkey(combo, HotkeyAction::flag);
        manager->registerHotkeys(true);
        ASSERT_EQ(manager->conflicts(), std::set<HotkeyAction>{}) << combo.displayString();
        acted.clear();
        press(keys);
        runMainQueue(3000ms, 1);
        EXPECT_EQ(acted, std::vector<HotkeyAction>{HotkeyAction::flag}) << combo.displayString();
    }
}

TEST(X11HotkeyUnavailableTest, WithoutADisplayRegistrationsReportUnavailable) {
    UserDefaults defaults("/nonexistent/quillmere/settings.json");  // only read, never written
    HotkeyManager manager(makeX11HotkeyGrabber(":4321"), defaults, [](std::function<void()>) {});
    manager.registerHotkeys(true);
    EXPECT_FALSE(manager.available());
    EXPECT_TRUE(manager.actionsByID().empty());
    EXPECT_EQ(manager.conflicts().size(), 5u);
    manager.handleHotkeyEvent(1);  // nothing registered, nothing happens
}

TEST(X11KeysymTest, EveryStorableKeyHasAKeysym) {
    for (const auto& [code, name] : namedKeyCodes()) EXPECT_TRUE(keysymForKeyCode(code)) << name;
    for (const auto& [code, character] : characterKeyCodes()) {
        ASSERT_TRUE(keysymForKeyCode(code)) << character;
        EXPECT_EQ(*keysymForKeyCode(code), static_cast<unsigned char>(character[0])) << character;
    }
    EXPECT_EQ(keysymForKeyCode(36), 0xff0du);
    EXPECT_EQ(keysymForKeyCode(122), 0xffbeu);
    EXPECT_EQ(keysymForKeyCode(10), std::nullopt);
}

}  // namespace
}  // namespace qm
