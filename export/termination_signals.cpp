#include "export/termination_signals.hpp"

#include <pthread.h>
#include <signal.h>

#include <cerrno>
#include <ctime>

namespace qm {

namespace {

sigset_t terminationSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    return set;
}

}  // namespace

void TerminationSignals::block() {
    const sigset_t set = terminationSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

TerminationSignals::TerminationSignals(std::function<void(int)> onSignal) : onSignal_(std::move(onSignal)) {
    watcher_ = std::thread([this] {
        const sigset_t set = terminationSet();
        pthread_sigmask(SIG_BLOCK, &set, nullptr);
        // Wakes every tenth of a second to see whether it should end.
        const timespec wait{0, 100'000'000};
        while (!stop_.load()) {
            const int signal = sigtimedwait(&set, nullptr, &wait);
            if (signal <= 0) continue;
            int none = 0;
            received_.compare_exchange_strong(none, signal);
            if (onSignal_) onSignal_(signal);
        }
    });
}

TerminationSignals::~TerminationSignals() {
    stop_.store(true);
    watcher_.join();
}

const char* TerminationSignals::name(int signal) {
    switch (signal) {
        case SIGTERM:
            return "SIGTERM";
        case SIGINT:
            return "SIGINT";
        case SIGHUP:
            return "SIGHUP";
        default:
            return "a signal";
    }
}

}  // namespace qm
