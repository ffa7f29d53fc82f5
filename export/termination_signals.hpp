#pragma once
// SIGTERM, SIGINT and SIGHUP as a request to stop, for the command-line programs that write
// files: instead of ending the process on the spot (and leaving half-written temporaries),
// each signal calls a function on a watcher thread, which cancels the work; the work then
// cleans up and the program says how it ended.
#include <atomic>
#include <functional>
#include <thread>

namespace qm {

class TerminationSignals {
public:
    // Blocks the three signals in the calling thread and so in every thread it starts later.
    // Call at the start of main, before any thread exists.
    static void block();

    // Starts the watcher; `onSignal` is called with each signal's number on its thread. The
    // signals reach it only where every thread blocks them: call block() first.
    explicit TerminationSignals(std::function<void(int)> onSignal);
    // Stops the watcher. The signals stay blocked; later ones are held, not acted on.
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // The first signal received, 0 before any.
    int received() const { return received_.load(); }

    // "SIGTERM", "SIGINT", "SIGHUP".
    static const char* name(int signal);

private:
    std::function<void(int)> onSignal_;
    std::atomic<bool> stop_{false};
    std::atomic<int> received_{0};
    std::thread watcher_;
};

}  // namespace qm
