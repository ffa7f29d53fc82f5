#include "render/band_pool.hpp"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <system_error>

namespace qm {

int usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(CPU_COUNT(&set), 1);
    return static_cast<int>(std::max(std::thread::hardware_concurrency(), 1u));
}

BandPool::BandPool(int threads) : threads_(std::max(threads, 1)), errors_(std::size_t(std::max(threads, 1))) {}

BandPool::~BandPool() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    for (auto& helper : helpers_) helper.join();
}

void BandPool::start() {
    started_ = true;
    for (int band = 1; band < threads_; ++band) {
        try {
            helpers_.emplace_back([this, band] { help(band); });
        } catch (const std::system_error&) {
            break;  // fewer helpers; the calling thread draws the rest
        }
    }
}

void BandPool::help(int band) {
    pthread_setname_np(pthread_self(), "qm-bands");
    std::uint64_t seen = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return quit_ || generation_ != seen; });
        if (quit_) return;
        seen = generation_;
        if (band >= bands_) continue;
        const std::function<void(int)>* job = job_;
        lock.unlock();
        try {
            (*job)(band);
        } catch (...) {
            errors_[std::size_t(band)] = std::current_exception();
        }
        lock.lock();
        if (--pending_ == 0) finished_.notify_one();
    }
}

void BandPool::run(int bands, const std::function<void(int)>& fn) {
    bands = std::clamp(bands, 0, threads_);
    if (bands == 0) return;
    if (!started_ && bands > 1) start();
    const int helped = std::min(bands, int(helpers_.size()) + 1);
    {
        std::lock_guard lock(mutex_);
        std::fill(errors_.begin(), errors_.end(), nullptr);
        job_ = &fn;
        bands_ = helped;
        pending_ = helped - 1;
        ++generation_;
    }
    if (helped > 1) wake_.notify_all();
    // Band 0 here, and the bands no helper could take.
    for (int band = 0; band < bands; band = band == 0 ? helped : band + 1) {
        try {
            fn(band);
        } catch (...) {
            errors_[std::size_t(band)] = std::current_exception();
        }
    }
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [&] { return pending_ == 0; });
    job_ = nullptr;
    for (auto& error : errors_) {
        if (error) std::rethrow_exception(error);
    }
}

}  // namespace qm
