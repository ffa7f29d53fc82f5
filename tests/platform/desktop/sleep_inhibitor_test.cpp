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

#include "platform/desktop/private_bus.hpp"
#include "platform/desktop/sleep_inhibitor.hpp"

namespace qm {
namespace {

// The desktop's screen saver service as far as holding off idle goes: it hands out cookies
// and notes what it was asked.
class FakeScreenSaver {
public:
    explicit FakeScreenSaver(const std::string& address) {
        thread_ = std::thread([this, address] { serve(address); });
        std::unique_lock lock(mutex_);
        while (!ready_) {
            lock.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            lock.lock();
        }
    }
    ~FakeScreenSaver() {
        if (loop_) g_main_loop_quit(loop_);
        thread_.join();
    }
    std::vector<std::string> calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    static void onCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                       GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
        auto* fake = static_cast<FakeScreenSaver*>(self);
        std::lock_guard lock(fake->mutex_);
        if (std::string(method) == "Inhibit") {
            const gchar* application = nullptr;
            const gchar* reason = nullptr;
            g_variant_get(parameters, "(&s&s)", &application, &reason);
            fake->calls_.push_back(std::string("Inhibit ") + application + " / " + reason);
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", 42u));
        } else {
            guint32 cookie = 0;
            g_variant_get(parameters, "(u)", &cookie);
            fake->calls_.push_back("UnInhibit " + std::to_string(cookie));
            g_dbus_method_invocation_return_value(invocation, nullptr);
        }
    }

    void serve(const std::string& address) {
        GMainContext* context = g_main_context_new();
        g_main_context_push_thread_default(context);
        GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(
            "<node><interface name='org.freedesktop.ScreenSaver'>"
            "<method name='Inhibit'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
            "<arg type='u' direction='out'/></method>"
            "<method name='UnInhibit'><arg type='u' direction='in'/></method>"
            "</interface></node>",
            nullptr);
        static const GDBusInterfaceVTable table{onCall, nullptr, nullptr, {}};
        if (bus && node) {
            g_dbus_connection_register_object(bus, "/org/freedesktop/ScreenSaver", node->interfaces[0], &table, this,
                                              nullptr, nullptr);
            GVariant* reply = g_dbus_connection_call_sync(
                bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                g_variant_new("(su)", "org.freedesktop.ScreenSaver", 0u), nullptr, G_DBUS_CALL_FLAGS_NONE, 2000,
                nullptr, nullptr);
            if (reply) g_variant_unref(reply);
        }
        loop_ = g_main_loop_new(context, FALSE);
        {
            std::lock_guard lock(mutex_);
            ready_ = true;
        }
        g_main_loop_run(loop_);
        g_main_loop_unref(loop_);
        if (node) g_dbus_node_info_unref(node);
        if (bus) g_object_unref(bus);
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
    }

    std::thread thread_;
    std::mutex mutex_;
    bool ready_ = false;
    GMainLoop* loop_ = nullptr;
    std::vector<std::string> calls_;
};

const std::string noBus = "unix:path=/nonexistent/quillmere-test-bus";

TEST(SleepInhibitor, WithoutAnyServiceNothingIsHeld) {
    EXPECT_EQ(inhibitSleep("Quillmere", "Exporting video", {noBus, ""}), nullptr);
    EXPECT_EQ(inhibitSleep("Quillmere", "Exporting video", {noBus, noBus}), nullptr);
}

// Without the login manager the screen saver holds off idle, for as long as the hold lives.
TEST(SleepInhibitor, TheScreenSaverHoldsOffIdleUntilTheHoldEnds) {
    PrivateBus bus;
    ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
    FakeScreenSaver saver(bus.address());
    auto hold = inhibitSleep("Quillmere", "Exporting video", {noBus, bus.address()});
    ASSERT_NE(hold, nullptr);
    EXPECT_EQ(hold->heldThrough(), "screen saver");
    EXPECT_EQ(saver.calls(), (std::vector<std::string>{"Inhibit Quillmere / Exporting video"}));
    hold.reset();
    EXPECT_EQ(saver.calls(), (std::vector<std::string>{"Inhibit Quillmere / Exporting video", "UnInhibit 42"}));
}

}  // namespace
}  // namespace qm
