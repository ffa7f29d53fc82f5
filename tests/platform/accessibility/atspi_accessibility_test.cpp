#include <gtest/gtest.h>

#include <cstdlib>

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

}  // namespace
}  // namespace qm
