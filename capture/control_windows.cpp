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

}  // namespace

void publishRecordingControlWindows(std::set<std::uint32_t> windows) {
    std::lock_guard guard(registryLock());
    registry() = std::move(windows);
}

std::set<std::uint32_t> recordingControlWindows() {
    std::lock_guard guard(registryLock());
    return registry();
}

}  // namespace qm
