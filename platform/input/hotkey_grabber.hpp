#pragma once
// What the hot-key manager needs of the windowing system: claim a key combination for the
// whole desktop under a number, give it back, and hear presses.
#include <cstdint>
#include <functional>
#include <memory>

#include "core/settings/hotkey.hpp"

namespace qm {

enum class GrabResult {
    grabbed,      // presses of the combination now come to us
    taken,        // another program holds it (or the key does not exist on this keyboard)
    unavailable,  // no display: global hot keys cannot work in this session
};

class HotkeyGrabber {
public:
    virtual ~HotkeyGrabber() = default;

    // False when there is no display to grab keys on.
    virtual bool available() const = 0;
    // Claims `combo` under `number` (one claim per number; claiming a number again replaces
    // nothing, release it first).
    virtual GrabResult grab(std::uint32_t number, const KeyCombo& combo) = 0;
    // Gives back what was claimed under `number`; unknown numbers are ignored.
    virtual void release(std::uint32_t number) = 0;
    // Called, on the grabber's own thread, with the number of every press of a claimed
    // combination. Set before the first grab.
    virtual void setPressHandler(std::function<void(std::uint32_t number)> handler) = 0;
};

// The X11 grabber on `display` (null: $DISPLAY), with its own connection and event thread.
// Without a reachable display it is a grabber that is not available.
std::unique_ptr<HotkeyGrabber> makeX11HotkeyGrabber(const char* display = nullptr);

}  // namespace qm
