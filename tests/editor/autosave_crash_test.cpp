// Killing the program in the middle of autosave writes never leaves a torn project.json:
// the package holds an old or a new project, complete.
#include <gtest/gtest.h>

#include <poll.h>

#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "editor_fixture.hpp"

namespace qm {
namespace {

using namespace qm::testing;

// Starts the helper on the package and waits for its "ready" line; returns its process id.
pid_t startHelper(const ProjectPackage& package) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return -1;
    const std::string helper = std::string(QM_BIN_DIR) + "/qm-autosave-helper";
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        execl(helper.c_str(), helper.c_str(), package.url.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeFds[1]);
    char line[16] = {};
    pollfd ready{pipeFds[0], POLLIN, 0};
    const auto got = poll(&ready, 1, 60000) == 1 ? read(pipeFds[0], line, sizeof line - 1) : -1;
    close(pipeFds[0]);
    if (got <= 0 || std::string(line).rfind("ready", 0) != 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return -1;
    }
    return pid;
}

TEST(AutosaveCrash, AKilledWriterLeavesAnOldOrANewProjectComplete) {
    EditorTempFolder folder;
    const auto package = writePackage(folder.path(), {});
    std::set<std::string> names;
    for (int delayMs : {3, 17, 41, 66, 95, 130}) {
        const pid_t pid = startHelper(package);
        ASSERT_GT(pid, 0) << "the helper did not start";
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

        Project p;
        ASSERT_NO_THROW(p = package.loadProject()) << "project.json is torn after a kill at " << delayMs << " ms";
        ASSERT_TRUE(p.transcript);
        EXPECT_EQ(p.transcript->words.size(), 20000u);
        names.insert(p.name);
    }
    // Every run got a new version onto the disk before it was killed.
    EXPECT_EQ(names.size(), 6u);
}

}  // namespace
}  // namespace qm
