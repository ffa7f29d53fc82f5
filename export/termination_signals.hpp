#pragma once
// SIGTERM, SIGINT and SIGHUP as a request to stop. Logging out of a desktop, closing a
// terminal and Ctrl+C send them; ended on the spot by the default action, a program would
// leave its work half done (a take without its project, an edit unsaved, half-written
// temporaries). Once installed, each of the three signals only writes its number to a pipe
// (the one thing its handler does, safe in a signal handler); a watcher thread, or the event
// loop through the pipe's reading end, then acts on it like any other request.
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace qm {

class TerminationSignals {
public:
    // Catches the three signals for the rest of the process. Call first in main, before
    // anything else runs: a signal that arrives before anyone listens waits in the pipe.
    // Calling it again does nothing.
    static void install();
    // Gives the three signals their default action back, for a program (or mode) that does
    // not act on them; one that arrived since install() is raised again and ends the process
    // as it would have.
    static void restoreDefault();
    // The pipe's reading end: readable while a signal waits. -1 before install().
    static int descriptor();
    // The number of the next signal that waits, or 0; never blocks.
    static int take();

    // Starts the watcher; `onSignal` is called with each signal's number on its thread.
    // Needs install().
    explicit TerminationSignals(std::function<void(int)> onSignal);
    // Also calls `onStuck` (on the watcher's thread) when the watcher still lives `patience`
    // after the first signal, or at a second signal: the work did not stop when asked.
    TerminationSignals(std::function<void(int)> onSignal, std::chrono::milliseconds patience,
                       std::function<void()> onStuck);
    // Stops the watcher. Later signals wait in the pipe.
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

    // For a program whose work cannot be stopped halfway: removes every temporary it holds,
    // writes `line` and a newline on `stream` and ends the process with status 1, at once
    // and from any thread, unless its result (named to StagingFolder::watchResult) is already
    // in place; then it returns and the program finishes as it would have.
    static void endWork(const char* line, int stream);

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
