#pragma once
// Named pipes in place of files, for showing that readers never wait on one. A FifoWatch
// makes the pipe and, should a reader still be blocked in it after a few seconds, opens the
// writing end once so that the reader wakes with an empty read, and notes that it happened.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace qm::testing {

class FifoWatch {
public:
    explicit FifoWatch(std::filesystem::path path, std::chrono::seconds patience = std::chrono::seconds(4))
        : path_(std::move(path)) {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
        if (::mkfifo(path_.c_str(), 0644) != 0) throw std::runtime_error("mkfifo failed");
        watcher_ = std::thread([this, patience] {
            std::unique_lock lock(mutex_);
            const auto until = std::chrono::steady_clock::now() + patience;
            while (!done_) {
                if (changed_.wait_until(lock, until) == std::cv_status::timeout && !done_) {
                    // Wake every reader that waits, for as long as the test runs on.
                    const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                    if (fd >= 0) {
                        blocked_ = true;
                        ::close(fd);
                    }
                    changed_.wait_for(lock, std::chrono::milliseconds(50));
                }
            }
        });
    }
    ~FifoWatch() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        changed_.notify_all();
        watcher_.join();
    }
    FifoWatch(const FifoWatch&) = delete;
    FifoWatch& operator=(const FifoWatch&) = delete;

    // True once a reader had to be woken: it was waiting in the pipe.
    bool blockedAReader() const { return blocked_.load(); }

private:
    std::filesystem::path path_;
    std::thread watcher_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool done_ = false;
    std::atomic<bool> blocked_{false};
};

}  // namespace qm::testing
