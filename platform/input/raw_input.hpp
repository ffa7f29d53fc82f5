#pragma once
// Mouse buttons, wheel steps and keys as every input backend hands them to the input logs:
// the X11 display's raw events, and on Wayland the input reader's events from the kernel's
// devices. The recorders see only these types, so both backends fill the same logs by the
// same rules.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "core/model/geometry.hpp"

namespace qm {

// A mouse button or key going down or up, stamped on the monotonic host clock.
struct RawInput {
    enum class Kind { buttonDown, buttonUp, keyDown, keyUp };
    Kind kind = Kind::buttonDown;
    std::int64_t host = 0;       // CLOCK_MONOTONIC nanoseconds
    std::uint32_t detail = 0;    // X button number (1 left, 2 middle, 3 right, 4-7 wheel) or keycode
    std::uint32_t keysym = 0;    // keys: the unshifted keysym of the keycode (0 when none)
    std::optional<Point2> position;  // buttons: the pointer position when the event arrived
    // The display server's own stamp of the event in milliseconds, the one the program's
    // windows see on the same press; none when the backend has no such stamp.
    std::optional<std::uint32_t> windowTime;
};
using RawInputHandler = std::function<void(const RawInput&)>;

// Delivers raw input to the handler on its own thread until destroyed.
class RawInputMonitor {
public:
    virtual ~RawInputMonitor() = default;
};

// Opens a monitor that calls the handler; null when the input cannot be read.
using RawInputOpener = std::function<std::unique_ptr<RawInputMonitor>(RawInputHandler)>;

// The clicks, scrolls and keys of one take from a source that runs only while the take does
// (the input reader of a Wayland desktop). It delivers nothing before begin(); the recorders
// subscribe to it as to any other raw input, each through its own monitor.
class TakeInputSource {
public:
    virtual ~TakeInputSource() = default;
    // The take's clock started at this host time (CLOCK_MONOTONIC nanoseconds).
    virtual void begin(std::int64_t startHost) = 0;
    virtual std::unique_ptr<RawInputMonitor> subscribe(RawInputHandler handler) = 0;
    // Whether keys come too (a keyboard was opened, or a file replays records).
    virtual bool readsKeys() const = 0;
};

}  // namespace qm
