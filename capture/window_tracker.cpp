#include "capture/window_tracker.hpp"

#include <chrono>

namespace qm {

WindowTracker::WindowTracker(std::uint32_t windowID, Rect2 initial, FrameReader reader)
    : windowID_(windowID), reader_(std::move(reader)), frame_(initial) {}

WindowTracker::~WindowTracker() { stop(); }

void WindowTracker::start() {
    if (running_.exchange(true) || !reader_) return;
    thread_ = std::thread([this] {
        auto next = std::chrono::steady_clock::now();
        while (running_) {
            poll();
            next += std::chrono::nanoseconds(1'000'000'000 / 30);
            std::this_thread::sleep_until(next);
        }
    });
}

void WindowTracker::stop() {
    running_ = false;
    if (thread_.joinable()) thread_.join();
}

void WindowTracker::poll() {
    if (!reader_) return;
    if (const auto frame = reader_(windowID_)) {
        std::lock_guard guard(lock_);
        frame_ = *frame;
    }
}

Rect2 WindowTracker::frame() const {
    std::lock_guard guard(lock_);
    return frame_;
}

}  // namespace qm
