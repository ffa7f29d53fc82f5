#include <gtest/gtest.h>

#include <gio/gio.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fake_bus_service.hpp"
#include "platform/desktop/private_bus.hpp"
#include "platform/desktop/sleep_inhibitor.hpp"

namespace qm {
namespace {

// The desktop's screen saver service as far as holding off idle goes: it hands out cookie 42.
FakeBusService fakeScreenSaver(const std::string& address) {
    return FakeBusService(address, "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                          "<node><interface name='org.freedesktop.ScreenSaver'>"
                          "<method name='Inhibit'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
                          "<arg type='u' direction='out'/></method>"
                          "<method name='UnInhibit'><arg type='u' direction='in'/></method>"
                          "</interface></node>",
                          [](const std::string& method, GVariant*) -> GVariant* {
                              return method == "Inhibit" ? g_variant_new("(u)", 42u) : nullptr;
                          });
}

const std::string noBus = "unix:path=/nonexistent/quillmere-test-bus";

TEST(SleepInhibitor, WithoutAnyServiceNothingIsHeld) {
    EXPECT_EQ(inhibitSleep("Quillmere", "Exporting video", {noBus, ""}), nullptr);
    EXPECT_EQ(inhibitSleep("Quillmere", "Exporting video", {noBus, noBus}), nullptr);
}

// Without the login manager the screen saver holds off idle, for as long as the hold lives.
TEST(SleepInhibitor, TheScreenSaverHoldsOffIdleUntilTheHoldEnds) {
    PrivateBus bus;
    ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
    FakeBusService saver = fakeScreenSaver(bus.address());
    ASSERT_TRUE(saver.owned());
    auto hold = inhibitSleep("Quillmere", "Exporting video", {noBus, bus.address()});
    ASSERT_NE(hold, nullptr);
    EXPECT_EQ(hold->heldThrough(), "screen saver");
    EXPECT_EQ(saver.calls(), (std::vector<std::string>{"Inhibit ('Quillmere', 'Exporting video')"}));
    hold.reset();
    EXPECT_EQ(saver.calls(),
              (std::vector<std::string>{"Inhibit ('Quillmere', 'Exporting video')", "UnInhibit (42,)"}));
}

}  // namespace
}  // namespace qm
