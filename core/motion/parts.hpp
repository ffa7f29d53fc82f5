#pragma once
// Long whole-path jobs of the motion build (the shake filter, the directed path) cut into
// parts that run at once on threads of their own, and a count for one thread to follow
// another's progress by. Each part writes only its own outputs, so the results do not depend
// on how many parts there are.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>

namespace qm {

// The cores this process may run on (its affinity, as `taskset` sets it); at least 1.
int usableCores();

// How many parts a job over `count` items is cut into: one for short jobs (a thread costs
// more than it saves), else the cores this process may run on, at most 4.
int partsFor(std::size_t count);

// Runs fn(part) for every part from 0 to parts − 1 and returns when all have ended: part 0 on
// the calling thread, every other on a thread of its own (or, when no thread can be made,
// on the calling thread afterwards). The first failure, by part number, is rethrown then.
void runInParts(int parts, const std::function<void(int)>& fn);

// Runs `first` on the calling thread and `second` beside it, on a thread of its own when
// `count` items make that worth it (else after `first`); returns when both have ended and
// rethrows the first failure.
void runBeside(std::size_t count, const std::function<void()>& first, const std::function<void()>& second);

// How far one thread has got through a run of items, for another to follow behind it.
class Progress {
public:
    // Items before `count` are done; their writes are seen by whoever waits past them.
    // Never goes back: a smaller count than reached already changes nothing.
    void advance(std::size_t count) {
        std::size_t now = count_.load(std::memory_order_relaxed);
        while (now < count && !count_.compare_exchange_weak(now, count, std::memory_order_release))
            ;
        count_.notify_all();
    }
    // Waits until at least `count` items are done; returns how many are.
    std::size_t waitFor(std::size_t count) const {
        for (;;) {
            const std::size_t now = count_.load(std::memory_order_acquire);
            if (now >= count) return now;
            count_.wait(now, std::memory_order_acquire);
        }
    }

    // The same, watching the count for up to about a millisecond before it sleeps: for stages
    // that keep pace with each other, where waking a sleeping thread costs more than the wait.
    std::size_t spinThenWaitFor(std::size_t count) const {
        for (int k = 0; k < 20000; ++k) {
            const std::size_t now = count_.load(std::memory_order_acquire);
            if (now >= count) return now;
            pause();
        }
        return waitFor(count);
    }

private:
    static void pause() {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#elif defined(__aarch64__)
        asm volatile("yield");
#endif
    }

    std::atomic<std::size_t> count_{0};
};

// The first item of `part` when `count` items are cut into `parts` nearly equal runs; part
// `parts` gives `count`.
inline std::size_t partStart(std::size_t count, int parts, int part) {
    return count / static_cast<std::size_t>(parts) * static_cast<std::size_t>(part) +
           std::min(count % static_cast<std::size_t>(parts), static_cast<std::size_t>(part));
}

}  // namespace qm
