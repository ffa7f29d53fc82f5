#include "capture/serial_queue.hpp"

#include <pthread.h>

#include <future>

#include "core/model/log.hpp"

namespace qm {

SerialQueue::SerialQueue(std::string name) : name_(std::move(name)) {
    thread_ = std::thread([this] { run(); });
    pthread_setname_np(thread_.native_handle(), name_.substr(0, 15).c_str());
}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void SerialQueue::post(std::function<void()> job) {
    {
        std::lock_guard guard(lock_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void SerialQueue::sync(const std::function<void()>& job) {
    if (std::this_thread::get_id() == thread_.get_id()) {
        job();
        return;
    }
    std::promise<void> done;
    post([&] {
        try {
            job();
            done.set_value();
        } catch (...) {
            done.set_exception(std::current_exception());
        }
    });
    done.get_future().get();
}

std::size_t SerialQueue::backlog() const {
    std::lock_guard guard(lock_);
    return jobs_.size() + running_;
}

void SerialQueue::run() {
    std::unique_lock guard(lock_);
    for (;;) {
        wake_.wait(guard, [&] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) return;
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        ++running_;
        guard.unlock();
        try {
            job();
        } catch (const std::exception& e) {
            logMessage(LogLevel::error, "capture", name_ + ": " + e.what());
        }
        guard.lock();
        --running_;
    }
}

}  // namespace qm
