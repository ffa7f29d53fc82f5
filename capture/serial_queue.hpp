#pragma once
// A named serial work queue on its own thread: jobs run one at a time, in order.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace qm {

class SerialQueue {
public:
    explicit SerialQueue(std::string name);
    // Runs what is queued, then stops.
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void post(std::function<void()> job);
    // Runs `job` on the queue and waits for it (everything posted before it runs first).
    void sync(const std::function<void()>& job);
    // Waits until everything posted so far has run.
    void drain() { sync([] {}); }
    // Jobs posted and not yet finished.
    std::size_t backlog() const;
    const std::string& name() const { return name_; }

private:
    void run();

    std::string name_;
    mutable std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::size_t running_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace qm
