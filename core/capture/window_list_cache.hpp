#pragma once
// The on-screen windows as last read, for a picker that asks on every pointer move. Reading
// the list asks the display server about every window, which is too slow for the UI thread:
// reads run on a thread of the cache's own, and a list younger than maxAge is served as it is.
// An older one is served too while a fresh read runs.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "core/capture/capture_target.hpp"

namespace qm {

class WindowListCache {
public:
    using Reader = std::function<std::vector<ShareableWindow>()>;  // may throw: the read gave nothing
    using Clock = std::function<double()>;                           // seconds, never going back
    static constexpr double maxAge = 0.1;

    // `fresh` is called on the reading thread after a read stored a list.
    WindowListCache(Reader reader, std::function<void()> fresh = {}, Clock now = {});
    ~WindowListCache();  // waits for a read that runs
    WindowListCache(const WindowListCache&) = delete;
    WindowListCache& operator=(const WindowListCache&) = delete;

    // The list as last read; starts a fresh read when it is older than maxAge and none runs.
    // Before the first read has ended, waits for it: an empty answer would be wrong, not old.
    std::vector<ShareableWindow> windows();
    // The list as it is now, for a list the user is about to see: waits for a read when the
    // stored one is older than maxAge, and reads once more when it holds no window (a window
    // that has just opened may not be listed yet).
    std::vector<ShareableWindow> currentWindows();
    // Starts a read now unless one runs (when the picker opens, before anyone asks).
    void refresh();
    // Whether a read runs now.
    bool reading() const;

private:
    void startLocked(std::unique_lock<std::mutex>& guard);
    void read();

    Reader reader_;
    std::function<void()> fresh_;
    Clock now_;
    mutable std::mutex lock_;
    std::condition_variable done_;
    std::optional<std::vector<ShareableWindow>> list_;
    double readAt_ = 0;   // when the stored list's read began
    bool reading_ = false;
    bool ended_ = false;  // a read ended since the cache was made, whatever it found
    std::uint64_t reads_ = 0;  // reads ended so far
    std::thread thread_;
};

}  // namespace qm
