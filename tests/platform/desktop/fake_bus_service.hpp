#pragma once
// A desktop service played by the test on a session bus: it takes a well-known name, serves
// one interface at one object path, notes every call (method and arguments as text) and
// answers each as the test's handler says. It runs its own main loop on a thread of its own.
#include <gio/gio.h>

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/wait.hpp"

namespace qm {

class FakeBusService {
public:
    // The answer to a call of `method` with `parameters`: the reply's value (null: no value).
    using Handler = std::function<GVariant*(const std::string& method, GVariant* parameters)>;

    FakeBusService(const std::string& address, std::string name, std::string path, std::string introspection,
                   Handler handler)
        : name_(std::move(name)), path_(std::move(path)), xml_(std::move(introspection)), handler_(std::move(handler)) {
        thread_ = std::thread([this, address] { serve(address); });
        test::waitFor([this] {
            std::lock_guard lock(mutex_);
            return ready_;
        });
    }
    ~FakeBusService() {
        if (loop_) g_main_loop_quit(loop_);
        thread_.join();
    }
    FakeBusService(const FakeBusService&) = delete;
    FakeBusService& operator=(const FakeBusService&) = delete;

    // Whether the service owns its name on the bus.
    bool owned() {
        std::lock_guard lock(mutex_);
        return owned_;
    }
    // Each call so far: the method's name, a space and its arguments as GVariant text.
    std::vector<std::string> calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    static void onCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                       GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
        auto* fake = static_cast<FakeBusService*>(self);
        gchar* text = g_variant_print(parameters, FALSE);
        {
            std::lock_guard lock(fake->mutex_);
            fake->calls_.push_back(std::string(method) + " " + text);
        }
        g_free(text);
        g_dbus_method_invocation_return_value(invocation, fake->handler_(method, parameters));
    }

    void serve(const std::string& address) {
        GMainContext* context = g_main_context_new();
        g_main_context_push_thread_default(context);
        GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(xml_.c_str(), nullptr);
        static const GDBusInterfaceVTable table{onCall, nullptr, nullptr, {}};
        bool owned = false;
        if (bus && node) {
            g_dbus_connection_register_object(bus, path_.c_str(), node->interfaces[0], &table, this, nullptr, nullptr);
            GVariant* reply = g_dbus_connection_call_sync(
                bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                g_variant_new("(su)", name_.c_str(), 0u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 2000,
                nullptr, nullptr);
            if (reply) {
                guint32 result = 0;
                g_variant_get(reply, "(u)", &result);
                owned = result == 1;  // the primary owner
                g_variant_unref(reply);
            }
        }
        loop_ = g_main_loop_new(context, FALSE);
        {
            std::lock_guard lock(mutex_);
            owned_ = owned;
            ready_ = true;
        }
        g_main_loop_run(loop_);
        g_main_loop_unref(loop_);
        if (node) g_dbus_node_info_unref(node);
        if (bus) g_object_unref(bus);
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
    }

    std::string name_, path_, xml_;
    Handler handler_;
    std::thread thread_;
    std::mutex mutex_;
    bool ready_ = false;
    bool owned_ = false;
    GMainLoop* loop_ = nullptr;
    std::vector<std::string> calls_;
};

}  // namespace qm
