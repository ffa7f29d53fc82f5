#pragma once
// What the checks on the headless GNOME Wayland desktop (scripts/with-wayland.sh) share: programs
// run beside the check, the program's own binaries, and polling with a deadline.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/wait.hpp"

namespace qm::testing {

// Polls until `done` holds; false after a generous deadline.
template <typename Condition>
bool waitUntil(Condition done, std::chrono::seconds deadline = std::chrono::seconds(60)) {
    return test::waitFor(done, deadline);
}

inline std::string binDir() {
    const char* dir = std::getenv("QM_BIN_DIR");
    return dir ? dir : "";
}

// A program running in the background until the object goes (or until it ends by itself);
// its standard output and error go to `outputFile` when one is named.
class Child {
public:
    explicit Child(std::vector<std::string> argv, std::vector<std::string> environment = {},
                   const std::string& outputFile = {}) {
        pid_ = ::fork();
        if (pid_ == 0) {
            for (const std::string& e : environment) ::putenv(const_cast<char*>(e.c_str()));
            if (!outputFile.empty()) {
                const int fd = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                if (fd >= 0) {
                    ::dup2(fd, 1);
                    ::dup2(fd, 2);
                    ::close(fd);
                }
            }
            std::vector<char*> args;
            for (std::string& a : argv) args.push_back(a.data());
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
    }
    ~Child() {
        if (pid_ <= 0 || status_) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // The exit status once the program ended within `deadline`; none while it still runs.
    std::optional<int> exitStatus(std::chrono::seconds deadline) {
        const auto end = std::chrono::steady_clock::now() + deadline;
        while (!status_ && std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_)
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return status_;
    }

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// Runs a command to its end: its exit code, its standard output in `output`.
inline int runCommand(const std::string& command, std::string& output) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return -1;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    const int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace qm::testing
