// Global hot keys through the desktop portal's GlobalShortcuts interface, against a portal of
// the test's own on a private session bus (Debian 12's portal has no such interface): the hot
// keys are bound in one session with the wanted triggers, a press the desktop signals reaches
// the hot key's number, and a hot key the desktop did not bind is reported as taken.
#include <gtest/gtest.h>
#include <gio/gio.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/settings/hotkey.hpp"
#include "platform/desktop/private_bus.hpp"
#include "platform/input/portal_shortcuts.hpp"
#include "support/scoped_environment.hpp"

namespace qm {
namespace {

// The portal's global shortcuts as far as sessions, binding and presses go. It binds every
// shortcut asked for except those named in `refused`.
class FakeShortcutsPortal {
public:
    FakeShortcutsPortal(const std::string& address, std::set<std::string> refused) : refused_(std::move(refused)) {
        thread_ = std::thread([this, address] { serve(address); });
        while (!ready_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~FakeShortcutsPortal() {
        if (loop_) g_main_loop_quit(loop_);
        thread_.join();
    }

    // The shortcuts of the last bind: id and preferred trigger.
    std::vector<std::pair<std::string, std::string>> bound() {
        std::lock_guard lock(mutex_);
        return bound_;
    }
    int sessions() {
        std::lock_guard lock(mutex_);
        return sessions_;
    }
    // The desktop saw the shortcut's trigger pressed.
    void press(const std::string& id) {
        std::string session;
        {
            std::lock_guard lock(mutex_);
            session = session_;
        }
        g_dbus_connection_emit_signal(bus_, nullptr, "/org/freedesktop/portal/desktop",
                                      "org.freedesktop.portal.GlobalShortcuts", "Activated",
                                      g_variant_new("(ost@a{sv})", session.c_str(), id.c_str(), guint64(1),
                                                    g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0)),
                                      nullptr);
        g_dbus_connection_flush_sync(bus_, nullptr, nullptr);
    }

private:
    static std::string requestPath(const gchar* sender, GVariant* options) {
        std::string name = sender + 1;
        for (char& c : name)
            if (c == '.') c = '_';
        const gchar* token = "t";
        g_variant_lookup(options, "handle_token", "&s", &token);
        return "/org/freedesktop/portal/desktop/request/" + name + "/" + token;
    }

    void respond(const gchar* sender, const std::string& path, GVariant* results) {
        g_dbus_connection_emit_signal(bus_, sender, path.c_str(), "org.freedesktop.portal.Request", "Response",
                                      g_variant_new("(u@a{sv})", 0u, results), nullptr);
    }

    static void onCall(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar* method,
                       GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
        auto* fake = static_cast<FakeShortcutsPortal*>(self);
        GVariantBuilder results;
        g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
        if (std::string(method) == "CreateSession") {
            GVariant* options = nullptr;
            g_variant_get(parameters, "(@a{sv})", &options);
            const std::string path = requestPath(sender, options);
            const gchar* sessionToken = "s";
            g_variant_lookup(options, "session_handle_token", "&s", &sessionToken);
            std::string name = sender + 1;
            for (char& c : name)
                if (c == '.') c = '_';
            const std::string session = "/org/freedesktop/portal/desktop/session/" + name + "/" + sessionToken;
            {
                std::lock_guard lock(fake->mutex_);
                fake->session_ = session;
                ++fake->sessions_;
            }
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", path.c_str()));
            g_variant_builder_add(&results, "{sv}", "session_handle", g_variant_new_string(session.c_str()));
            fake->respond(sender, path, g_variant_builder_end(&results));
            g_variant_unref(options);
            return;
        }
        // BindShortcuts
        const gchar* session = nullptr;
        GVariant* shortcuts = nullptr;
        const gchar* parent = nullptr;
        GVariant* options = nullptr;
        g_variant_get(parameters, "(&o@a(sa{sv})&s@a{sv})", &session, &shortcuts, &parent, &options);
        const std::string path = requestPath(sender, options);
        GVariantBuilder granted;
        g_variant_builder_init(&granted, G_VARIANT_TYPE("a(sa{sv})"));
        std::vector<std::pair<std::string, std::string>> bound;
        GVariantIter iter;
        g_variant_iter_init(&iter, shortcuts);
        const gchar* id = nullptr;
        GVariant* properties = nullptr;
        while (g_variant_iter_next(&iter, "(&s@a{sv})", &id, &properties)) {
            const gchar* trigger = "";
            g_variant_lookup(properties, "preferred_trigger", "&s", &trigger);
            bound.emplace_back(id, trigger);
            if (!fake->refused_.count(id)) {
                GVariantBuilder described;
                g_variant_builder_init(&described, G_VARIANT_TYPE_VARDICT);
                g_variant_builder_add(&described, "{sv}", "trigger_description", g_variant_new_string(trigger));
                g_variant_builder_add(&granted, "(s@a{sv})", id, g_variant_builder_end(&described));
            }
            g_variant_unref(properties);
        }
        {
            std::lock_guard lock(fake->mutex_);
            fake->bound_ = bound;
        }
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", path.c_str()));
        g_variant_builder_add(&results, "{sv}", "shortcuts", g_variant_builder_end(&granted));
        fake->respond(sender, path, g_variant_builder_end(&results));
        g_variant_unref(shortcuts);
        g_variant_unref(options);
    }

    static GVariant* onProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GError**,
                                gpointer) {
        return g_variant_new_uint32(1);
    }

    void serve(const std::string& address) {
        GMainContext* context = g_main_context_new();
        g_main_context_push_thread_default(context);
        bus_ = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(
            "<node><interface name='org.freedesktop.portal.GlobalShortcuts'>"
            "<method name='CreateSession'><arg type='a{sv}' direction='in'/><arg type='o' direction='out'/></method>"
            "<method name='BindShortcuts'><arg type='o' direction='in'/><arg type='a(sa{sv})' direction='in'/>"
            "<arg type='s' direction='in'/><arg type='a{sv}' direction='in'/><arg type='o' direction='out'/></method>"
            "<signal name='Activated'><arg type='o'/><arg type='s'/><arg type='t'/><arg type='a{sv}'/></signal>"
            "<property name='version' type='u' access='read'/>"
            "</interface></node>",
            nullptr);
        static const GDBusInterfaceVTable table{onCall, onProperty, nullptr, {}};
        if (bus_ && node) {
            g_dbus_connection_register_object(bus_, "/org/freedesktop/portal/desktop", node->interfaces[0], &table, this,
                                              nullptr, nullptr);
            GVariant* reply = g_dbus_connection_call_sync(
                bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                g_variant_new("(su)", "org.freedesktop.portal.Desktop", 0u), nullptr, G_DBUS_CALL_FLAGS_NONE, 2000,
                nullptr, nullptr);
            if (reply) g_variant_unref(reply);
        }
        loop_ = g_main_loop_new(context, FALSE);
        ready_ = true;
        g_main_loop_run(loop_);
        g_main_loop_unref(loop_);
        if (node) g_dbus_node_info_unref(node);
        if (bus_) g_object_unref(bus_);
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
    }

    std::set<std::string> refused_;
    std::thread thread_;
    std::mutex mutex_;
    std::atomic<bool> ready_{false};
    GMainLoop* loop_ = nullptr;
    GDBusConnection* bus_ = nullptr;
    std::string session_;
    int sessions_ = 0;
    std::vector<std::pair<std::string, std::string>> bound_;
};

TEST(GlobalShortcutsPortal, HotKeysAreBoundInOneSessionAndTheirPressesComeBack) {
    PrivateBus bus;
    ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
    const testing::ScopedEnvironment session("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str());
    EXPECT_FALSE(globalShortcutsPortalAvailable()) << "no portal runs on the private bus yet";
    FakeShortcutsPortal portal(bus.address(), {"flag"});
    ASSERT_TRUE(globalShortcutsPortalAvailable());

    auto grabber = makePortalShortcutGrabber();
    ASSERT_TRUE(grabber->available());
    std::mutex lock;
    std::vector<std::uint32_t> pressed;
    grabber->setPressHandler([&](std::uint32_t number) {
        std::lock_guard guard(lock);
        pressed.push_back(number);
    });
    // Numbers are the actions' places plus one: 1 start/stop, 2 show picker, 5 flag.
    const KeyCombo startStop{15, CarbonModifier::command | CarbonModifier::shift};  // R
    const KeyCombo picker{35, CarbonModifier::command | CarbonModifier::control};   // P
    EXPECT_EQ(grabber->grab(1, startStop), GrabResult::grabbed);
    EXPECT_EQ(grabber->grab(2, picker), GrabResult::grabbed);
    EXPECT_EQ(grabber->grab(5, KeyCombo{3, CarbonModifier::command}), GrabResult::taken) << "the desktop refused it";
    EXPECT_EQ(portal.sessions(), 1);
    const auto bound = portal.bound();
    ASSERT_EQ(bound.size(), 3u);
    EXPECT_EQ(bound[0], (std::pair<std::string, std::string>{"startStop", "CTRL+SHIFT+R"}));
    EXPECT_EQ(bound[1], (std::pair<std::string, std::string>{"showPicker", "CTRL+LOGO+P"}));

    // The presses heard once `count` have come (or after a generous deadline).
    const auto heard = [&](std::size_t count) {
        for (int i = 0; i < 500; ++i) {
            {
                std::lock_guard guard(lock);
                if (pressed.size() >= count) break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::lock_guard guard(lock);
        return pressed;
    };
    portal.press("showPicker");
    portal.press("startStop");
    EXPECT_EQ(heard(2), (std::vector<std::uint32_t>{2, 1}));
    // A released hot key's press is dropped.
    grabber->release(2);
    portal.press("showPicker");
    portal.press("startStop");
    EXPECT_EQ(heard(3), (std::vector<std::uint32_t>{2, 1, 1}));
}

TEST(GlobalShortcutsPortal, WithoutAPortalTheGrabberIsNotAvailable) {
    const testing::ScopedEnvironment session("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quillmere-test-bus");
    EXPECT_FALSE(globalShortcutsPortalAvailable());
    auto grabber = makePortalShortcutGrabber();
    EXPECT_FALSE(grabber->available());
    EXPECT_EQ(grabber->grab(1, KeyCombo{15, CarbonModifier::command}), GrabResult::unavailable);
}

}  // namespace
}  // namespace qm
