#include "core/capture/capture_clock.hpp"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace qm {

namespace {

class HostCaptureClock final : public CaptureClock {
public:
    HostTime now() const override { return hostClockNow(); }

    void sleepUntil(HostTime when, std::stop_token stop) override {
        // hostClockNow() counts from steady_clock's epoch.
        const std::chrono::steady_clock::time_point deadline{std::chrono::nanoseconds(when)};
        std::mutex lock;
        std::condition_variable_any stopped;
        std::unique_lock guard(lock);
        stopped.wait_until(guard, stop, deadline, [] { return false; });
    }
};

}  // namespace

std::shared_ptr<CaptureClock> CaptureClock::host() {
    static const std::shared_ptr<CaptureClock> clock = std::make_shared<HostCaptureClock>();
    return clock;
}

}  // namespace qm
