#pragma once
// Waiting in the window checks: the event loop runs until a condition holds or a generous
// deadline passes, never for a set time that the checks then rely on.
#include <QApplication>
#include <QElapsedTimer>

#include <chrono>
#include <functional>
#include <thread>

namespace qm::test {

// True once `done` holds; false when `seconds` passed first.
inline bool waitUntil(const std::function<bool()>& done, double seconds) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > seconds * 1000) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace qm::test
