#include "platform/desktop/sleep_inhibitor.hpp"

#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace qm {

namespace {

// The login manager hands out a file descriptor; the hold lasts while it is open.
class LoginInhibition : public SleepInhibition {
public:
    explicit LoginInhibition(int fd) : fd_(fd) {}
    ~LoginInhibition() override { ::close(fd_); }
    std::string heldThrough() const override { return "login manager"; }

private:
    int fd_;
};

// The screen saver service hands out a cookie that is given back to release the hold.
class ScreenSaverInhibition : public SleepInhibition {
public:
    ScreenSaverInhibition(GDBusConnection* bus, guint32 cookie) : bus_(bus), cookie_(cookie) {}
    ~ScreenSaverInhibition() override {
        GVariant* reply = g_dbus_connection_call_sync(bus_, "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                                                      "org.freedesktop.ScreenSaver", "UnInhibit",
                                                      g_variant_new("(u)", cookie_), nullptr, G_DBUS_CALL_FLAGS_NONE,
                                                      2000, nullptr, nullptr);
        if (reply) g_variant_unref(reply);
        g_object_unref(bus_);
    }
    std::string heldThrough() const override { return "screen saver"; }

private:
    GDBusConnection* bus_;
    guint32 cookie_;
};

GDBusConnection* connect(const std::string& address) {
    if (address.empty()) return nullptr;
    return g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
}

std::unique_ptr<SleepInhibition> throughLoginManager(const std::string& address, const std::string& application,
                                                     const std::string& reason) {
    GDBusConnection* bus = connect(address);
    if (!bus) return nullptr;
    GUnixFDList* fds = nullptr;
    GVariant* reply = g_dbus_connection_call_with_unix_fd_list_sync(
        bus, "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "Inhibit",
        g_variant_new("(ssss)", "idle:sleep", application.c_str(), reason.c_str(), "block"), G_VARIANT_TYPE("(h)"),
        G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &fds, nullptr, nullptr);
    g_object_unref(bus);
    std::unique_ptr<SleepInhibition> hold;
    if (reply && fds) {
        gint32 index = -1;
        g_variant_get(reply, "(h)", &index);
        const int fd = g_unix_fd_list_get(fds, index, nullptr);
        if (fd >= 0) hold = std::make_unique<LoginInhibition>(fd);
    }
    if (reply) g_variant_unref(reply);
    if (fds) g_object_unref(fds);
    return hold;
}

std::unique_ptr<SleepInhibition> throughScreenSaver(const std::string& address, const std::string& application,
                                                    const std::string& reason) {
    GDBusConnection* bus = connect(address);
    if (!bus) return nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "Inhibit",
        g_variant_new("(ss)", application.c_str(), reason.c_str()), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 2000,
        nullptr, nullptr);
    if (!reply) {
        g_object_unref(bus);
        return nullptr;
    }
    guint32 cookie = 0;
    g_variant_get(reply, "(u)", &cookie);
    g_variant_unref(reply);
    return std::make_unique<ScreenSaverInhibition>(bus, cookie);
}

}  // namespace

SleepInhibitBuses SleepInhibitBuses::current() {
    SleepInhibitBuses buses;
    const char* system = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    buses.system = system && *system ? system : "unix:path=/run/dbus/system_bus_socket";
    if (const char* session = std::getenv("DBUS_SESSION_BUS_ADDRESS"); session && *session) {
        buses.session = session;
    } else if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        const std::string socket = std::string(runtime) + "/bus";
        struct stat info {};
        if (::stat(socket.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) buses.session = "unix:path=" + socket;
    }
    return buses;
}

std::unique_ptr<SleepInhibition> inhibitSleep(const std::string& application, const std::string& reason,
                                              const SleepInhibitBuses& buses) {
    if (auto hold = throughLoginManager(buses.system, application, reason)) return hold;
    return throughScreenSaver(buses.session, application, reason);
}

}  // namespace qm
