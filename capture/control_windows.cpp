#include "capture/control_windows.hpp"

#include <mutex>

namespace qm {

namespace {
std::mutex lock;
std::set<std::uint32_t>& shownWindows() {
    static std::set<std::uint32_t> windows;
    return windows;
}
}  // namespace

void setControlWindowShown(std::uint32_t windowID, bool shown) {
    std::lock_guard guard(lock);
    if (shown) shownWindows().insert(windowID);
    else shownWindows().erase(windowID);
}

std::set<std::uint32_t> currentControlWindows() {
    std::lock_guard guard(lock);
    return shownWindows();
}

}  // namespace qm
