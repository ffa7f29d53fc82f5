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

}  // namespace

void publishRecordingControlWindows(std::set<std::uint32_t> windows) {
    std::lock_guard guard(registryLock());
    registry() = std::move(windows);
}

void publishStatusItemWindow(std::uint32_t window) {
    std::lock_guard guard(registryLock());
    statusItem() = window;
}

std::set<std::uint32_t> recordingControlWindows() {
    std::lock_guard guard(registryLock());
    std::set<std::uint32_t> windows = registry();
    if (statusItem() != 0) windows.insert(statusItem());
    return windows;
}

}  // namespace qm
