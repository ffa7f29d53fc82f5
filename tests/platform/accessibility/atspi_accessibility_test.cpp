#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "platform/input/accessibility.hpp"

namespace qm {
namespace {

// Each take of a run asks for the accessibility bus anew. Without one (no session bus, no
// bus address on the display), every ask answers "none" and the program lives on. Runs in a
// child process: the library's connection is per process.
TEST(AtspiAccessibility, EveryTakeOfARunWithoutABusGetsNone) {
    EXPECT_EXIT(
        {
            ::unsetenv("AT_SPI_BUS_ADDRESS");
            ::unsetenv("DISPLAY");
            ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quillmere-test-bus", 1);
            int available = 0;
            for (int take = 0; take < 3; ++take)
                if (openAtspiAccessibility()) ++available;
            std::exit(available == 0 ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

// A session bus without the accessibility registry (a desktop that does not run it): every
// take asks, gets none, and the library writes nothing to standard error. Runs in a child
// process with a private session bus of its own.
TEST(AtspiAccessibility, ASessionWithoutTheRegistryGetsNoneQuietly) {
    EXPECT_EXIT(
        {
            FILE* daemon = ::popen("dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1", "r");
            char address[512] = {0};
            char pid[32] = {0};
            if (!daemon || !std::fgets(address, sizeof address, daemon) || !std::fgets(pid, sizeof pid, daemon)) std::exit(4);
            ::pclose(daemon);
            address[std::strcspn(address, "\n")] = 0;
            ::setenv("DBUS_SESSION_BUS_ADDRESS", address, 1);
            ::unsetenv("AT_SPI_BUS_ADDRESS");
            ::unsetenv("DISPLAY");
            char log[] = "/tmp/qm-atspi-stderr-XXXXXX";
            const int file = ::mkstemp(log);
            const int saved = ::dup(2);
            ::dup2(file, 2);
            int available = 0;
            for (int take = 0; take < 3; ++take)
                if (openAtspiAccessibility()) ++available;
            ::dup2(saved, 2);
            ::kill(std::atoi(pid), SIGTERM);
            char text[4096] = {0};
            ::lseek(file, 0, SEEK_SET);
            const ssize_t length = ::read(file, text, sizeof text - 1);
            ::close(file);
            ::unlink(log);
            if (available != 0) std::exit(3);
            std::fputs(text, stderr);
            std::exit(length > 0 ? 5 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace qm
