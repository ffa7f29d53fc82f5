#pragma once
// Logs the keys pressed during a take, one JSON line each, into recording/keys.ndjson. Keys
// come as raw key events of the whole display; the modifiers held are tracked from the same
// events and stored as "cmd" (Super), "shift", "alt" and "ctrl", in that order.
//
// Nothing is logged while the focused element is a password field. X11 has no secure-input
// state of its own, so the accessibility bus is asked; when it cannot answer (no bus), only
// shortcuts are logged, whatever was chosen, so that typed secrets never reach the file.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "capture/own_input.hpp"
#include "core/capture/recording_clock.hpp"
#include "core/package/key_log.hpp"
#include "core/package/project_package.hpp"
#include "platform/input/accessibility.hpp"
#include "platform/input/x11_input.hpp"

namespace qm {

class KeyRecorder {
public:
    // Creates recording/keys.ndjson empty. Throws FileError. `accessibility` null means the
    // focus cannot be known: only shortcuts are logged.
    KeyRecorder(const ProjectPackage& package, std::shared_ptr<RecordingClock> clock, bool onlyShortcuts,
                std::shared_ptr<Accessibility> accessibility);
    ~KeyRecorder();
    KeyRecorder(const KeyRecorder&) = delete;
    KeyRecorder& operator=(const KeyRecorder&) = delete;

    // Starts listening through `open` (the X11 raw input when not given).
    void start(std::function<std::unique_ptr<RawInputMonitor>(RawInputHandler)> open = {});
    void stop();

    // Leaves out the keys the program's own windows received and its own hot keys; set before
    // start().
    void setOwnInput(std::shared_ptr<OwnInput> own) { own_ = std::move(own); }

    // Whether only shortcuts are logged (chosen, or forced without an accessibility bus).
    bool logsOnlyShortcuts() const { return onlyShortcuts_; }

    // One raw key event (also what tests feed in).
    void handleKey(const RawInput& input);

    // The stored form of a key press: the key's name and stored code from its unshifted
    // keysym (keys outside the stored tables keep their character, else "?", and the code
    // 256 + the X keycode), the modifiers in stored order.
    static KeyEvent keyEvent(double t, std::uint32_t keysym, std::uint32_t xKeycode, const std::set<std::uint32_t>& heldModifiers,
                             bool repeat);
    // Whether a keysym is a modifier key (not logged itself).
    static bool isModifier(std::uint32_t keysym);

private:
    std::shared_ptr<RecordingClock> clock_;
    std::shared_ptr<Accessibility> accessibility_;
    bool onlyShortcuts_;
    std::mutex lock_;
    int fd_ = -1;
    std::set<std::uint32_t> heldModifiers_;  // keysyms
    std::set<std::uint32_t> heldKeys_;       // X keycodes
    std::unique_ptr<RawInputMonitor> monitor_;
    std::shared_ptr<OwnInput> own_;
    HeldPresses<std::string> held_;  // lines waiting for the interface's word; under lock_
    bool settleStop_ = false;        // under lock_
    std::condition_variable settleWake_;
    std::thread settler_;            // writes held lines once they can be decided

    void settleHeld(bool all);  // under lock_
    void settleLoop();
};

}  // namespace qm
