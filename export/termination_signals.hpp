#pragma once
// SIGTERM, SIGINT and SIGHUP as a request to stop, for the command-line programs that write
// files: instead of ending the process on the spot (and leaving half-written temporaries),
// each signal calls a function on a watcher thread, which cancels the work; the work then
// cleans up and the program says how it ended.
#include <atomic>
#include <chrono>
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
    // Also calls `onStuck` (on the watcher's thread) when the watcher still lives `patience`
    // after the first signal, or at a second signal: the work did not stop when asked.
    TerminationSignals(std::function<void(int)> onSignal, std::chrono::milliseconds patience,
                       std::function<void()> onStuck);
    // Stops the watcher. The signals stay blocked; later ones are held, not acted on.
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // The first signal received, 0 before any.
    int received() const { return received_.load(); }

    // Makes a crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT), and a thread Qt cannot
    // start (work handed to it would be waited for in vain), print `line` and a newline on
    // `stream` (standard output unless told), remove the process's staging folders and end
    // the process with status 1. For libraries that fail that way when memory runs out; the
    // same when a library calls exit() while a staging folder of the work is still held.
    // `line` must live for the rest of the process.
    static void reportFaults(const char* line, int stream = 1);

    // "SIGTERM", "SIGINT", "SIGHUP".
    static const char* name(int signal);

private:
    void watch();

    std::function<void(int)> onSignal_;
    std::chrono::milliseconds patience_{0};
    std::function<void()> onStuck_;
    std::atomic<bool> stop_{false};
    std::atomic<int> received_{0};
    std::thread watcher_;
};

}  // namespace qm
