#pragma once
// A program of this build run as a child process, as a user or a script runs it: its output
// collected, its end awaited, signals sent to it; and the waits the tests of such children need,
// each on a condition.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/wait.hpp"

extern char** environ;

namespace qm::testing {

struct Finished {
    int status = 0;
    std::string output;
};

class ChildProgram {
public:
    // Standard output (and standard error too when `withErrors`) is collected by wait().
    // `environment` adds or replaces variables ("NAME=value").
    explicit ChildProgram(std::vector<std::string> arguments, bool withErrors = false,
                          const std::vector<std::string>& environment = {}) {
        int out[2];
        if (::pipe(out) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        if (withErrors) posix_spawn_file_actions_adddup2(&actions, out[1], 2);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<char*> argv;
        for (auto& a : arguments) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> variables;
        for (char** v = environ; *v; ++v) {
            const std::string variable = *v;
            const std::string name = variable.substr(0, variable.find('='));
            bool replaced = false;
            for (const auto& given : environment) replaced = replaced || given.substr(0, given.find('=')) == name;
            if (!replaced) variables.push_back(variable);
        }
        variables.insert(variables.end(), environment.begin(), environment.end());
        std::vector<char*> envp;
        for (auto& v : variables) envp.push_back(v.data());
        envp.push_back(nullptr);
        const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        out_ = out[0];
        if (spawned != 0) throw std::runtime_error("spawn " + arguments.front());
    }
    ~ChildProgram() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(out_);
    }
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    void signal(int number) const { ::kill(pid_, number); }
    pid_t pid() const { return pid_; }
    Finished wait() {
        Finished done;
        char buffer[256];
        for (ssize_t n; (n = ::read(out_, buffer, sizeof buffer)) > 0;) done.output.append(buffer, static_cast<std::size_t>(n));
        ::waitpid(pid_, &done.status, 0);
        pid_ = -1;
        return done;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
};

// Whether the process has taken charge of SIGTERM: it catches the signal rather than dying of it.
inline bool catchesTermination(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1;
    }
    return false;
}

// The random moments of the tests of signals: the same on every run unless QM_TEST_SEED says
// otherwise; a failure names the seed that made it.
inline unsigned momentSeed() {
    const char* seed = std::getenv("QM_TEST_SEED");
    return seed ? static_cast<unsigned>(std::strtoul(seed, nullptr, 10)) : 4021u;
}

}  // namespace qm::testing
