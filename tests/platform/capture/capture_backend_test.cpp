// Which backend records the screen: the session decides, QM_CAPTURE overrides it.
#include <gtest/gtest.h>

#include "platform/capture/capture_backend.hpp"

namespace qm {
namespace {

TEST(CaptureBackendTest, SessionChoosesAndTheOverrideWins) {
    struct Case {
        const char* forced;
        const char* sessionType;
        const char* waylandDisplay;
        CaptureBackend expected;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, CaptureBackend::x11},
        {nullptr, "x11", nullptr, CaptureBackend::x11},
        {nullptr, "tty", "", CaptureBackend::x11},
        {nullptr, "wayland", nullptr, CaptureBackend::portal},
        {nullptr, nullptr, "wayland-0", CaptureBackend::portal},
        {nullptr, "x11", "wayland-0", CaptureBackend::portal},
        {"x11", "wayland", "wayland-0", CaptureBackend::x11},
        {"portal", "x11", nullptr, CaptureBackend::portal},
        {"something", "wayland", nullptr, CaptureBackend::portal},
        {"", nullptr, nullptr, CaptureBackend::x11},
    };
    for (const Case& c : cases)
        EXPECT_EQ(captureBackendFor(c.forced, c.sessionType, c.waylandDisplay), c.expected)
            << (c.forced ? c.forced : "-") << " " << (c.sessionType ? c.sessionType : "-") << " "
            << (c.waylandDisplay ? c.waylandDisplay : "-");
}

}  // namespace
}  // namespace qm
