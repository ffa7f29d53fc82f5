#include "export/termination_signals.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

#include "core/package/staging_folder.hpp"

namespace qm {

namespace {

constexpr int terminationSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The pipe the handler writes to; both ends non-blocking and closed in programs started later.
std::atomic<int> pipeRead{-1};
std::atomic<int> pipeWrite{-1};

void onTermination(int signal) {
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(pipeWrite.load(), &number, 1);
    errno = saved;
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

void TerminationSignals::install() {
    if (pipeRead.load() >= 0) return;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
    pipeRead.store(ends[0]);
    pipeWrite.store(ends[1]);
    struct sigaction action {};
    action.sa_handler = onTermination;
    // Interrupted system calls go on where they can: the signal is a request, not an error.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int signal : terminationSignals) sigaction(signal, &action, nullptr);
}

void TerminationSignals::restoreDefault() {
    for (const int signal : terminationSignals) ::signal(signal, SIG_DFL);
    if (const int waiting = take()) ::raise(waiting);
}

int TerminationSignals::descriptor() { return pipeRead.load(); }

int TerminationSignals::take() {
    const int fd = pipeRead.load();
    if (fd < 0) return 0;
    unsigned char number = 0;
    for (;;) {
        const ssize_t n = ::read(fd, &number, 1);
        if (n == 1) return number;
        if (n < 0 && errno == EINTR) continue;
        return 0;
    }
}

void TerminationSignals::endWork(const char* line, int stream) {
    if (StagingFolder::removeEveryLiveFolder()) return;
    std::size_t length = 0;
    while (line[length] != '\0') ++length;
    [[maybe_unused]] ssize_t written = ::write(stream, line, length);
    written = ::write(stream, "\n", 1);
    ::_exit(1);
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
    std::chrono::steady_clock::time_point first;
    bool stuckCalled = false;
    auto stuck = [&] {
        if (stuckCalled || !onStuck_) return;
        stuckCalled = true;
        onStuck_();
    };
    while (!stop_.load()) {
        // Wakes every tenth of a second to see whether it should end.
        pollfd waiting{descriptor(), POLLIN, 0};
        ::poll(&waiting, 1, 100);
        while (const int signal = take()) {
            int none = 0;
            if (received_.compare_exchange_strong(none, signal)) {
                first = std::chrono::steady_clock::now();
                if (onSignal_) onSignal_(signal);
            } else {
                stuck();
            }
        }
        if (received_.load() != 0 && std::chrono::steady_clock::now() - first > patience_) stuck();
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
