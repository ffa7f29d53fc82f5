#pragma once
// Waiting in the window checks: the event loop runs until a condition holds or a generous
// deadline passes, never for a set time that the checks then rely on.
#include <chrono>
#include <functional>

#include "support/wait.hpp"

namespace qm::test {

// True once `done` holds; false when `seconds` passed first.
inline bool waitUntil(const std::function<bool()>& done, double seconds) {
    return waitFor(done, std::chrono::milliseconds(static_cast<long long>(seconds * 1000)));
}

}  // namespace qm::test
