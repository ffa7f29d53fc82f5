#pragma once
// The six hot-key actions as global hot keys: each registration pass claims the current
// bindings from the windowing system, and every press is handed to one callback on the main
// thread, after the grabber's own thread has returned.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "core/settings/hotkey.hpp"
#include "platform/input/hotkey_grabber.hpp"

namespace qm {

class UserDefaults;

class HotkeyManager {
public:
    // Posts a piece of work to run later on the main thread (in the application, a queued call
    // on its event loop). May be called from any thread.
    using MainQueue = std::function<void(std::function<void()>)>;

    HotkeyManager(std::unique_ptr<HotkeyGrabber> grabber, const UserDefaults& defaults, MainQueue mainQueue);
    ~HotkeyManager();
    HotkeyManager(const HotkeyManager&) = delete;
    HotkeyManager& operator=(const HotkeyManager&) = delete;

    // The manager of the run: the X11 grabber on $DISPLAY and the bindings of the settings
    // given to setSharedDefaults(), posting presses through the queue given to
    // setSharedMainQueue(), both beforehand.
    static HotkeyManager& shared();
    static void setSharedMainQueue(MainQueue mainQueue);
    static void setSharedDefaults(const UserDefaults& defaults);
    // The grabber shared() starts with, in place of the X11 one (where this run's windows are
    // not X11 windows); before the first shared().
    static void setSharedGrabber(std::function<std::unique_ptr<HotkeyGrabber>()> make);

    // The identifier number of an action: its position among the six plus one.
    static std::uint32_t hotkeyNumber(HotkeyAction action);

    // The callback of every press; while none, presses are dropped. Main thread only.
    void setOnAction(std::function<void(HotkeyAction)> onAction);

    // Replaces every registration by the current bindings: only start/stop and show-picker,
    // or all six when `all` is true. Actions without a binding are skipped; actions whose
    // combination could not be claimed land in conflicts().
    void registerHotkeys(bool all);

    // The actions refused in the last pass.
    const std::set<HotkeyAction>& conflicts() const { return conflicts_; }
    // False when there is no display: every registration is refused.
    bool available() const { return grabber_->available(); }
    // The registered actions by identifier number.
    std::map<std::uint32_t, HotkeyAction> actionsByID() const;
    // The combinations claimed in the last pass.
    std::vector<KeyCombo> registeredCombos() const;
    // Told the claimed combinations after every registration pass. Main thread only.
    void setOnRegistered(std::function<void(std::vector<KeyCombo>)> onRegistered) {
        onRegistered_ = std::move(onRegistered);
    }

    // A press of the combination registered under `number`, from the grabber's thread.
    // Unknown numbers are ignored; the callback runs later, as its own work on the main queue.
    void handleHotkeyEvent(std::uint32_t number);

private:
    std::unique_ptr<HotkeyGrabber> grabber_;
    const UserDefaults& defaults_;
    MainQueue mainQueue_;
    // Shared with queued work, so a press still in the queue outlives nothing it needs.
    std::shared_ptr<std::function<void(HotkeyAction)>> onAction_;

    mutable std::mutex mutex_;  // actionsByID_ is read by the grabber's thread
    std::map<std::uint32_t, HotkeyAction> actionsByID_;
    std::set<HotkeyAction> conflicts_;
    std::function<void(std::vector<KeyCombo>)> onRegistered_;
};

}  // namespace qm
