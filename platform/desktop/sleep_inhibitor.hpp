#pragma once
// Keeps the computer from going idle or to sleep while long work runs (an export), through
// the login manager (idle and sleep) or, where that is not reachable, the desktop's screen
// saver service (idle only). Where neither answers, nothing is held and the work runs anyway.
#include <memory>
#include <string>

namespace qm {

class SleepInhibition {
public:
    virtual ~SleepInhibition() = default;  // releases the hold
    // "login manager", "screen saver"; for the log.
    virtual std::string heldThrough() const = 0;
};

// The buses asked, as D-Bus addresses; empty: that bus is not asked.
struct SleepInhibitBuses {
    std::string system;
    std::string session;
    // This session's: the system bus, and the session bus when the session names one (never
    // one started on demand).
    static SleepInhibitBuses current();
};

// Holds off idle and sleep for `reason` (shown by the desktop, e.g. "Exporting video") until
// the result is destroyed; none when no service takes the request. May block for a moment:
// call it off the interface's thread.
std::unique_ptr<SleepInhibition> inhibitSleep(const std::string& application, const std::string& reason,
                                              const SleepInhibitBuses& buses = SleepInhibitBuses::current());

}  // namespace qm
