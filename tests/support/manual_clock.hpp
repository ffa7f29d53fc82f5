#pragma once
// A capture clock that moves only when a test moves it. A thread sleeping on it wakes when the
// test moves it past the time the thread waits for; the test can tell when every such thread
// has done its round and sleeps again, so it needs no pause of its own.
#include <condition_variable>
#include <cstdint>
#include <set>
#include <mutex>

#include "core/capture/capture_clock.hpp"
#include "support/wait.hpp"

namespace qm::testing {

class ManualClock final : public CaptureClock {
public:
    explicit ManualClock(HostTime start = 100 * nanosPerSecond) : now_(start) {}

    HostTime now() const override {
        std::lock_guard guard(lock_);
        return now_;
    }

    void sleepUntil(HostTime when, std::stop_token stop) override {
        std::unique_lock guard(lock_);
        const auto mine = waiting_.insert(when);
        moved_.wait(guard, stop, [&] { return now_ >= when; });
        waiting_.erase(mine);
        if (now_ >= when) ++wakes_;
    }

    // Moves the clock on by `nanos`, then waits until the threads whose time came have done
    // their round and sleep again (or have ended), so that what they do at the new time is done.
    void advance(std::int64_t nanos) { advanceTo(now() + nanos); }
    void advance(double seconds) { advance(nanosFromSeconds(seconds)); }
    void advanceTo(HostTime when) {
        std::int64_t due = 0, wakesBefore = 0;
        {
            std::lock_guard guard(lock_);
            if (when < now_) return;
            now_ = when;
            for (HostTime deadline : waiting_) due += deadline <= when;
            wakesBefore = wakes_;
        }
        moved_.notify_all();
        if (due == 0) return;
        test::waitFor([&] {
            std::lock_guard guard(lock_);
            std::int64_t later = 0;  // threads asleep again, until a time still to come
            for (HostTime deadline : waiting_) later += deadline > now_;
            return wakes_ - wakesBefore >= due && later >= due;
        });
    }

    // Waits until `count` threads sleep on the clock.
    bool waitForSleepers(std::int64_t count) {
        return test::waitFor([&] {
            std::lock_guard guard(lock_);
            return static_cast<std::int64_t>(waiting_.size()) >= count;
        });
    }

private:
    mutable std::mutex lock_;
    std::condition_variable_any moved_;
    HostTime now_;
    std::multiset<HostTime> waiting_;  // the times the sleeping threads wait for
    std::int64_t wakes_ = 0;
};

}  // namespace qm::testing
