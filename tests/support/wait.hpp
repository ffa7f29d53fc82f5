#pragma once
// The tests' one way to wait: on a condition, never on the clock. Between two looks at the
// condition the Qt event loop runs (where the program has one), so queued calls and timers
// keep going; the limit only bounds how long a broken program is waited for.
#include <chrono>
#include <functional>
#include <thread>

#ifdef QT_CORE_LIB
#include <QCoreApplication>
#include <QEventLoop>
#endif

namespace qm::test {

// Waits until `done` holds, for at most `limit`; answers whether it held.
inline bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return done();
#ifdef QT_CORE_LIB
        if (QCoreApplication::instance() != nullptr) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
#endif
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}
inline bool waitFor(const std::function<bool()>& done, int milliseconds) {
    return waitFor(done, std::chrono::milliseconds(milliseconds));
}

}  // namespace qm::test

namespace qm::testing {
using qm::test::waitFor;
}  // namespace qm::testing
