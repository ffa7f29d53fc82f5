#include "export/termination_signals.hpp"

#include <pthread.h>
#include <signal.h>

#include <QString>
#include <QtGlobal>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <unistd.h>

#include "core/package/staging_folder.hpp"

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

const char* faultLine = nullptr;
int faultStream = 1;
QtMessageHandler earlierHandler = nullptr;

// Writes the line and ends the process with status 1, with only calls that are safe in a
// signal handler.
[[noreturn]] void endWithFaultLine() {
    if (const char* line = faultLine) {
        std::size_t length = 0;
        while (line[length] != '\0') ++length;
        [[maybe_unused]] ssize_t written = ::write(faultStream, line, length);
        written = ::write(faultStream, "\n", 1);
    }
    StagingFolder::removeEveryLiveFolderAfterFault();
    ::_exit(1);
}

void onFault(int) { endWithFaultLine(); }

// Some libraries end the whole process with exit() when memory runs out (the shader compiler's
// scanner does, with status 2). A staging folder still held then means the work was cut short.
void onExitDuringWork() {
    if (StagingFolder::anyLiveFolder()) endWithFaultLine();
}

// Qt says so when it cannot start a thread, and work it handed to that thread (a parallel
// fill of a picture, say) is then never done: whoever waits for it waits for ever.
void onQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (text.startsWith(QLatin1String("QThread::start: Thread creation error"))) endWithFaultLine();
    if (earlierHandler) {
        earlierHandler(type, context, text);
    } else {
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
    }
}

}  // namespace

void TerminationSignals::reportFaults(const char* line, int stream) {
    faultLine = line;
    faultStream = stream;
    earlierHandler = qInstallMessageHandler(onQtMessage);
    struct sigaction action {};
    action.sa_handler = onFault;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(signal, &action, nullptr);
    static const bool exitWatched = std::atexit(onExitDuringWork) == 0;
    (void)exitWatched;
}

void TerminationSignals::block() {
    const sigset_t set = terminationSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

TerminationSignals::TerminationSignals(std::function<void(int)> onSignal) : onSignal_(std::move(onSignal)) {
    watcher_ = std::thread([this] { watch(); });
}

TerminationSignals::TerminationSignals(std::function<void(int)> onSignal, std::chrono::milliseconds patience,
                                       std::function<void()> onStuck)
    : onSignal_(std::move(onSignal)), patience_(patience), onStuck_(std::move(onStuck)) {
    watcher_ = std::thread([this] { watch(); });
}

void TerminationSignals::watch() {
    const sigset_t set = terminationSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    // Wakes every tenth of a second to see whether it should end.
    const timespec wait{0, 100'000'000};
    std::chrono::steady_clock::time_point first;
    bool stuckCalled = false;
    auto stuck = [&] {
        if (stuckCalled || !onStuck_) return;
        stuckCalled = true;
        onStuck_();
    };
    while (!stop_.load()) {
        const int signal = sigtimedwait(&set, nullptr, &wait);
        if (signal > 0) {
            int none = 0;
            if (received_.compare_exchange_strong(none, signal)) {
                first = std::chrono::steady_clock::now();
                if (onSignal_) onSignal_(signal);
            } else {
                stuck();
            }
        } else if (received_.load() != 0 && std::chrono::steady_clock::now() - first > patience_) {
            stuck();
        }
    }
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
