#include "platform/input/portal_shortcuts.hpp"

#include <gio/gio.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "core/model/log.hpp"
#include "core/settings/hotkey.hpp"

namespace qm {

namespace {

constexpr const char* portalName = "org.freedesktop.portal.Desktop";
constexpr const char* portalPath = "/org/freedesktop/portal/desktop";
constexpr const char* shortcutsInterface = "org.freedesktop.portal.GlobalShortcuts";
// The desktop may ask the user to confirm the keys (KDE Plasma does).
constexpr auto bindAnswerWait = std::chrono::seconds(120);
constexpr auto sessionAnswerWait = std::chrono::seconds(10);

// What each hot key does, as the desktop's shortcut settings list it.
const char* actionDescription(HotkeyAction action) {
    switch (action) {
    case HotkeyAction::startStop: return "Start or stop a recording";
    case HotkeyAction::showPicker: return "Show the recording picker";
    case HotkeyAction::pauseResume: return "Pause or resume the recording";
    case HotkeyAction::restart: return "Restart the recording";
    case HotkeyAction::flag: return "Add a flag to the recording";
    case HotkeyAction::prompter: return "Show or hide the speaker notes";
    }
    return "Quillmere hot key";
}

// The action behind a hot key's number (its position among the six plus one).
std::optional<HotkeyAction> actionOf(std::uint32_t number) {
    const auto cases = allCases<HotkeyAction>();
    if (number < 1 || number > cases.size()) return std::nullopt;
    return cases[number - 1];
}

class PortalShortcutGrabber : public HotkeyGrabber {
public:
    PortalShortcutGrabber() {
        gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        if (!address) return;
        connection_ = g_dbus_connection_new_for_address_sync(
            address,
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        g_free(address);
        if (!connection_) return;
        std::string sender = g_dbus_connection_get_unique_name(connection_);
        sender.erase(0, 1);
        std::replace(sender.begin(), sender.end(), '.', '_');
        sender_ = sender;
        context_ = g_main_context_new();
        loop_ = g_main_loop_new(context_, FALSE);
        // Responses and presses are signals, dispatched on the grabber's own thread.
        g_main_context_push_thread_default(context_);
        responses_ = g_dbus_connection_signal_subscribe(
            connection_, portalName, "org.freedesktop.portal.Request", "Response", nullptr, nullptr,
            G_DBUS_SIGNAL_FLAGS_NONE,
            [](GDBusConnection*, const gchar*, const gchar* path, const gchar*, const gchar*, GVariant* params,
               gpointer self) { static_cast<PortalShortcutGrabber*>(self)->answered(path, params); },
            this, nullptr);
        activations_ = g_dbus_connection_signal_subscribe(
            connection_, portalName, shortcutsInterface, "Activated", portalPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
            [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* params,
               gpointer self) { static_cast<PortalShortcutGrabber*>(self)->activated(params); },
            this, nullptr);
        g_main_context_pop_thread_default(context_);
        thread_ = std::thread([this] {
            g_main_context_push_thread_default(context_);
            g_main_loop_run(loop_);
            g_main_context_pop_thread_default(context_);
        });
        available_ = createSession();
        if (!available_) logMessage(LogLevel::warning, "hotkeys", "The desktop's global-shortcuts portal opened no session.");
    }

    ~PortalShortcutGrabber() override {
        if (connection_) {
            if (!session_.empty())
                g_dbus_connection_call_sync(connection_, portalName, session_.c_str(), "org.freedesktop.portal.Session",
                                            "Close", nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
            g_dbus_connection_signal_unsubscribe(connection_, responses_);
            g_dbus_connection_signal_unsubscribe(connection_, activations_);
        }
        if (loop_) g_main_loop_quit(loop_);
        if (thread_.joinable()) thread_.join();
        if (loop_) g_main_loop_unref(loop_);
        if (context_) g_main_context_unref(context_);
        if (connection_) g_object_unref(connection_);
    }

    bool available() const override { return available_; }

    GrabResult grab(std::uint32_t number, const KeyCombo& combo) override {
        if (!available_) return GrabResult::unavailable;
        const auto action = actionOf(number);
        if (!action) return GrabResult::taken;
        {
            std::lock_guard guard(lock_);
            claimed_[number] = combo;
        }
        // Every bind names all the hot keys held: the desktop keeps the session's latest list.
        const std::optional<std::set<std::string>> bound = bind();
        if (!bound) return GrabResult::unavailable;
        return bound->count(std::string(toString(*action))) ? GrabResult::grabbed : GrabResult::taken;
    }

    void release(std::uint32_t number) override {
        std::lock_guard guard(lock_);
        claimed_.erase(number);
    }

    void setPressHandler(std::function<void(std::uint32_t)> handler) override {
        std::lock_guard guard(lock_);
        handler_ = std::move(handler);
    }

private:
    struct Answer {
        bool done = false;
        std::uint32_t code = 2;
        GVariant* results = nullptr;
    };

    std::string newToken() { return "quillmere_keys" + std::to_string(::getpid()) + "_" + std::to_string(++tokens_); }
    std::string requestPath(const std::string& token) const {
        return "/org/freedesktop/portal/desktop/request/" + sender_ + "/" + token;
    }

    // Calls a method that answers through a Request object; its results once answered with
    // success, null otherwise.
    GVariant* request(const char* method, GVariant* arguments, const std::string& token,
                      std::chrono::seconds wait) {
        const std::string path = requestPath(token);
        {
            std::lock_guard guard(lock_);
            pending_[path] = Answer{};
        }
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_sync(connection_, portalName, portalPath, shortcutsInterface, method,
                                                      arguments, G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, 10000,
                                                      nullptr, &error);
        std::unique_lock guard(lock_);
        if (!reply) {
            pending_.erase(path);
            logMessage(LogLevel::warning, "hotkeys",
                       std::string("Global shortcuts: ") + method + " failed: " + (error ? error->message : "no answer"));
            if (error) g_error_free(error);
            return nullptr;
        }
        g_variant_unref(reply);
        answeredCondition_.wait_for(guard, wait, [&] { return pending_[path].done; });
        const Answer answer = pending_[path];
        pending_.erase(path);
        if (!answer.done || answer.code != 0) {
            if (answer.results) g_variant_unref(answer.results);
            return nullptr;
        }
        return answer.results;
    }

    bool createSession() {
        const std::string token = newToken();
        GVariantBuilder options;
        g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
        g_variant_builder_add(&options, "{sv}", "session_handle_token", g_variant_new_string(newToken().c_str()));
        GVariant* results = request("CreateSession", g_variant_new("(a{sv})", &options), token, sessionAnswerWait);
        if (!results) return false;
        const gchar* handle = nullptr;
        if (g_variant_lookup(results, "session_handle", "&s", &handle) && handle) session_ = handle;
        g_variant_unref(results);
        return !session_.empty();
    }

    // The ids the desktop bound; none when the portal failed or the user declined.
    std::optional<std::set<std::string>> bind() {
        GVariantBuilder shortcuts;
        g_variant_builder_init(&shortcuts, G_VARIANT_TYPE("a(sa{sv})"));
        {
            std::lock_guard guard(lock_);
            for (const auto& [number, combo] : claimed_) {
                const auto action = actionOf(number);
                GVariantBuilder properties;
                g_variant_builder_init(&properties, G_VARIANT_TYPE_VARDICT);
                g_variant_builder_add(&properties, "{sv}", "description",
                                      g_variant_new_string(actionDescription(*action)));
                g_variant_builder_add(&properties, "{sv}", "preferred_trigger",
                                      g_variant_new_string(portalTriggerText(combo).c_str()));
                g_variant_builder_add(&shortcuts, "(sa{sv})", std::string(toString(*action)).c_str(), &properties);
            }
        }
        const std::string token = newToken();
        GVariantBuilder options;
        g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
        GVariant* results =
            request("BindShortcuts", g_variant_new("(oa(sa{sv})sa{sv})", session_.c_str(), &shortcuts, "", &options), token,
                    bindAnswerWait);
        if (!results) return std::nullopt;
        std::set<std::string> bound;
        if (GVariant* list = g_variant_lookup_value(results, "shortcuts", G_VARIANT_TYPE("a(sa{sv})"))) {
            GVariantIter iter;
            g_variant_iter_init(&iter, list);
            const gchar* id = nullptr;
            GVariant* properties = nullptr;
            while (g_variant_iter_next(&iter, "(&s@a{sv})", &id, &properties)) {
                bound.insert(id);
                g_variant_unref(properties);
            }
            g_variant_unref(list);
        }
        g_variant_unref(results);
        return bound;
    }

    // ---- the grabber's thread ----

    void answered(const gchar* path, GVariant* params) {
        std::lock_guard guard(lock_);
        const auto found = pending_.find(path);
        if (found == pending_.end()) return;
        g_variant_get(params, "(u@a{sv})", &found->second.code, &found->second.results);
        found->second.done = true;
        answeredCondition_.notify_all();
    }

    void activated(GVariant* params) {
        const gchar* session = nullptr;
        const gchar* id = nullptr;
        guint64 timestamp = 0;
        GVariant* options = nullptr;
        g_variant_get(params, "(&o&st@a{sv})", &session, &id, &timestamp, &options);
        if (options) g_variant_unref(options);
        std::function<void(std::uint32_t)> handler;
        std::optional<std::uint32_t> number;
        {
            std::lock_guard guard(lock_);
            if (session_ != session) return;
            for (const auto& [claimed, combo] : claimed_)
                if (const auto action = actionOf(claimed); action && toString(*action) == id) number = claimed;
            handler = handler_;
        }
        if (number && handler) handler(*number);
    }

    GDBusConnection* connection_ = nullptr;
    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    std::thread thread_;
    std::string sender_;
    std::string session_;
    guint responses_ = 0, activations_ = 0;
    unsigned tokens_ = 0;
    bool available_ = false;

    std::mutex lock_;
    std::condition_variable answeredCondition_;
    std::map<std::string, Answer> pending_;
    std::map<std::uint32_t, KeyCombo> claimed_;
    std::function<void(std::uint32_t)> handler_;
};

}  // namespace

std::string portalTriggerText(const KeyCombo& combo) {
    std::string out;
    if (combo.carbonModifiers & CarbonModifier::command) out += "CTRL+";
    if (combo.carbonModifiers & CarbonModifier::option) out += "ALT+";
    if (combo.carbonModifiers & CarbonModifier::shift) out += "SHIFT+";
    if (combo.carbonModifiers & CarbonModifier::control) out += "LOGO+";
    return out + portableKeyName(combo.keyCode);
}

bool globalShortcutsPortalAvailable() {
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!address) return false;
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    g_free(address);
    if (!bus) return false;
    // Only a portal that runs counts: asking must not start one.
    GVariant* reply = g_dbus_connection_call_sync(bus, portalName, portalPath, "org.freedesktop.DBus.Properties", "Get",
                                                  g_variant_new("(ss)", shortcutsInterface, "version"),
                                                  G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, 5000,
                                                  nullptr, nullptr);
    g_object_unref(bus);
    if (!reply) return false;
    g_variant_unref(reply);
    return true;
}

std::unique_ptr<HotkeyGrabber> makePortalShortcutGrabber() { return std::make_unique<PortalShortcutGrabber>(); }

}  // namespace qm
