#pragma once
// The presses the program's own windows received (its panels, menus, alerts, editors and tray
// icon) and its own hot keys: the user working the recorder, not the work being recorded, so
// every take leaves them out of its cursor, key and element logs, whatever backend read them.
//
// The interface notes each press its windows got, with the time it handled it and the
// windowing system's own stamp of the event, and tells from time to time that it is still
// handling its events. A recorder holds each raw press back until the interface has been heard
// from after it (so the interface has had its chance to claim it), then writes it or drops it.
// Thread-safe: the interface notes from its own thread, recorders ask from theirs.
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "core/package/key_log.hpp"
#include "core/settings/hotkey.hpp"
#include "platform/input/raw_input.hpp"

namespace qm {

struct OwnPress {
    enum class Kind { buttonDown, buttonUp, wheel, keyDown, keyUp };
    Kind kind = Kind::buttonDown;
    std::int64_t host = 0;       // CLOCK_MONOTONIC nanoseconds when the interface handled it
    std::uint32_t detail = 0;    // buttons: the X button number; keys: the keycode (0 when unknown)
    std::optional<std::uint32_t> windowTime;  // the windowing system's stamp in milliseconds
};

class OwnInput {
public:
    // A press is told apart by host time only when one side has no windowing-system stamp: the
    // interface handles it at most this long before the raw event arrives, or this long after.
    static constexpr std::int64_t earlyNanos = 200'000'000;
    static constexpr std::int64_t lateNanos = 1'000'000'000;
    // How long after a raw event the interface must have been heard from before it is decided,
    // and how long a recorder waits for that at most (a stalled interface cannot hold a log back
    // for ever).
    static constexpr std::int64_t settleNanos = 100'000'000;
    static constexpr std::int64_t longestWaitNanos = 30'000'000'000;

    // From now on the interface claims its presses: recorders hold presses back for its word.
    void attach();
    // The interface has gone: presses are decided at once again.
    void detach();
    bool attached() const;
    // The interface has handled its events up to host time `host`.
    void noteAlive(std::int64_t host);
    void note(const OwnPress& press);
    // The program's own hot keys as registered now.
    void setHotkeys(std::vector<KeyCombo> combos);

    // Whether a raw event that arrived at `host` can be decided at host time `now`.
    bool decidable(std::int64_t host, std::int64_t now) const;
    // Whether the raw event was one of the interface's presses; each press claims one event.
    bool claim(const RawInput& input);
    // Whether a logged key is one of the program's own hot keys.
    bool isHotkey(const KeyEvent& event) const;

private:
    mutable std::mutex lock_;
    bool attached_ = false;
    std::int64_t alive_ = 0;
    struct Noted {
        OwnPress press;
        bool claimed = false;
    };
    std::deque<Noted> presses_;
    std::vector<KeyCombo> hotkeys_;
};

// The program's own presses, shared by the interface and every take of this process.
std::shared_ptr<OwnInput> processOwnInput();

// Raw presses held back until the interface's word on them; `Item` is what the log writes.
template <class Item>
class HeldPresses {
public:
    void hold(const RawInput& input, Item item) { held_.push_back({input, std::move(item)}); }
    // Hands every press that can be decided now (all of them when `all`) to `keep` or `drop`,
    // in arrival order.
    template <class Keep, class Drop>
    void settle(OwnInput* own, std::int64_t now, bool all, Keep&& keep, Drop&& drop) {
        while (!held_.empty()) {
            Entry& first = held_.front();
            if (own && !all && !own->decidable(first.input.host, now)) break;
            if (own && own->claim(first.input))
                drop(first.item);
            else
                keep(first.item);
            held_.pop_front();
        }
    }
    bool empty() const { return held_.empty(); }

private:
    struct Entry {
        RawInput input;
        Item item;
    };
    std::deque<Entry> held_;
};

}  // namespace qm
