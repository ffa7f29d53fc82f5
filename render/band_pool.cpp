#include "render/band_pool.hpp"

#include <pthread.h>

#include <algorithm>
#include <system_error>

namespace qm {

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
    for (int helper = 1; helper < threads_; ++helper) {
        try {
            helpers_.emplace_back([this] { help(); });
        } catch (const std::system_error&) {
            break;  // fewer helpers; the calling thread draws the rest
        }
    }
}

void BandPool::help() {
    pthread_setname_np(pthread_self(), "qm-bands");
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return quit_ || (job_ && next_ < bands_); });
        if (quit_) return;
        const int band = next_++;
        const std::function<void(int)>* job = job_;
        lock.unlock();
        try {
            (*job)(band);
        } catch (...) {
            errors_[std::size_t(band)] = std::current_exception();
        }
        lock.lock();
        if (--unfinished_ == 0) finished_.notify_one();
    }
}

void BandPool::run(int bands, const std::function<void(int)>& fn) {
    bands = std::clamp(bands, 0, threads_);
    if (bands == 0) return;
    if (!started_ && bands > 1) start();
    {
        std::lock_guard lock(mutex_);
        std::fill(errors_.begin(), errors_.end(), nullptr);
        job_ = &fn;
        bands_ = bands;
        next_ = 0;
        unfinished_ = bands;
    }
    if (bands > 1 && !helpers_.empty()) wake_.notify_all();
    // This thread takes bands too, until none is left: a helper the system has not woken
    // yet holds up nothing.
    std::unique_lock lock(mutex_);
    while (next_ < bands_) {
        const int band = next_++;
        lock.unlock();
        try {
            fn(band);
        } catch (...) {
            errors_[std::size_t(band)] = std::current_exception();
        }
        lock.lock();
        --unfinished_;
    }
    finished_.wait(lock, [&] { return unfinished_ == 0; });
    job_ = nullptr;
    for (auto& error : errors_) {
        if (error) std::rethrow_exception(error);
    }
}

}  // namespace qm
