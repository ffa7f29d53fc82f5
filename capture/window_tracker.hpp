#pragma once
// Follows the frame of the recorded window during a window take, 30 times a second, so that
// pointer positions stay fractions of the window when it moves or is resized. The frame
// keeps its last value when the window is gone or cannot be asked.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "core/model/geometry.hpp"

namespace qm {

class WindowTracker {
public:
    // Reads a window's frame in global screen coordinates; none when it cannot.
    using FrameReader = std::function<std::optional<Rect2>(std::uint32_t windowID)>;

    WindowTracker(std::uint32_t windowID, Rect2 initial, FrameReader reader);
    ~WindowTracker();
    WindowTracker(const WindowTracker&) = delete;
    WindowTracker& operator=(const WindowTracker&) = delete;

    void start();
    void stop();
    // One poll (what the tracker's thread does every 1/30 s).
    void poll();
    Rect2 frame() const;

private:
    std::uint32_t windowID_;
    FrameReader reader_;
    mutable std::mutex lock_;
    Rect2 frame_;
    std::atomic<bool> running_{false};
    std::thread thread_;
};

}  // namespace qm
