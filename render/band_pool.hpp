#pragma once
// Runs one job over numbered bands of a picture on threads kept for the pool's life: the
// calling thread and the pool's helpers each take the next band left until none is. The helpers are made on first
// use (a pool that is never asked costs nothing) and named "qm-bands". Used by one thread
// at a time.
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "core/motion/parts.hpp"  // usableCores

namespace qm {

class BandPool {
public:
    // At most `threads` bands run at once (at least 1).
    explicit BandPool(int threads);
    ~BandPool();
    BandPool(const BandPool&) = delete;
    BandPool& operator=(const BandPool&) = delete;

    int threads() const { return threads_; }

    // Runs fn(band) for every band from 0 to bands − 1 (at most threads()) and returns when
    // all have ended; the first failure is rethrown then. Without helpers (none could be
    // made) the bands run one after another on the calling thread.
    void run(int bands, const std::function<void(int)>& fn);

private:
    void start();
    void help();

    int threads_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    const std::function<void(int)>* job_ = nullptr;
    int bands_ = 0;
    int next_ = 0;        // the next band to take
    int unfinished_ = 0;  // bands not yet ended
    bool quit_ = false;
    std::vector<std::exception_ptr> errors_;
    std::vector<std::thread> helpers_;
    bool started_ = false;
};

}  // namespace qm
