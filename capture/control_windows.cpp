#include "capture/control_windows.hpp"

#include <mutex>

namespace qm {

namespace {

std::mutex& registryLock() {
    static std::mutex lock;
    return lock;
}

std::set<std::uint32_t>& registry() {
    static std::set<std::uint32_t> windows;
    return windows;
}

std::uint32_t& statusItem() {
    static std::uint32_t window = 0;
    return window;
}

struct Listener {
    std::uint64_t number = 0;
    std::function<void(const std::set<std::uint32_t>&)> heard;
};

// Called outside the registry's lock (the listener may read the registry), one call at a time.
std::mutex& listenerLock() {
    static std::mutex lock;
    return lock;
}

Listener& listener() {
    static Listener current;
    return current;
}

void tellListener() {
    std::lock_guard guard(listenerLock());
    if (listener().heard) listener().heard(recordingControlWindows());
}

}  // namespace

void publishRecordingControlWindows(std::set<std::uint32_t> windows) {
    {
        std::lock_guard guard(registryLock());
        registry() = std::move(windows);
    }
    tellListener();
}

void publishStatusItemWindow(std::uint32_t window) {
    {
        std::lock_guard guard(registryLock());
        statusItem() = window;
    }
    tellListener();
}

std::set<std::uint32_t> recordingControlWindows() {
    std::lock_guard guard(registryLock());
    std::set<std::uint32_t> windows = registry();
    if (statusItem() != 0) windows.insert(statusItem());
    return windows;
}

}  // namespace qm

namespace qm {

std::function<void()> watchRecordingControlWindows(std::function<void(const std::set<std::uint32_t>&)> heard) {
    static std::uint64_t lastNumber = 0;
    std::lock_guard guard(listenerLock());
    const std::uint64_t number = ++lastNumber;
    listener() = Listener{number, std::move(heard)};
    return [number] {
        std::lock_guard stop(listenerLock());
        if (listener().number == number) listener() = Listener{};
    };
}

}  // namespace qm
