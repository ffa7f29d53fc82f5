#pragma once
// The time the capture pipeline reads and waits on: when frames are grabbed and stamped, when
// a still screen's frame is written again, when the level meter publishes. A take runs on the
// host clock; a test gives a clock it moves by hand, so that what happens at a time is seen
// without waiting for that time to come.
#include <memory>
#include <stop_token>

#include "core/capture/recording_clock.hpp"

namespace qm {

class CaptureClock {
public:
    virtual ~CaptureClock() = default;
    virtual HostTime now() const = 0;
    // Waits until the clock reads `when` or later, or until `stop` is requested.
    virtual void sleepUntil(HostTime when, std::stop_token stop) = 0;

    // The host clock (hostClockNow), shared by everyone who asks.
    static std::shared_ptr<CaptureClock> host();
};

}  // namespace qm
