#include "platform/capture/portal_session.hpp"

#include <gio/gunixfdlist.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "core/capture/capture_error.hpp"
#include "core/model/log.hpp"

namespace qm {

namespace {

constexpr const char* portalName = "org.freedesktop.portal.Desktop";
constexpr const char* portalPath = "/org/freedesktop/portal/desktop";
constexpr const char* screenCastInterface = "org.freedesktop.portal.ScreenCast";

// Cursor modes of the ScreenCast interface.
constexpr std::uint32_t cursorEmbeddedMode = 2, cursorMetadataMode = 4;

struct GErrorText {
    GError* error = nullptr;
    ~GErrorText() {
        if (error) g_error_free(error);
    }
    std::string text() const { return error ? error->message : "unknown error"; }
};

GVariant* dictionaryValue(GVariant* dict, const char* key, const GVariantType* type) {
    return dict ? g_variant_lookup_value(dict, key, type) : nullptr;
}

}  // namespace

// What the next negotiation asks the desktop for.
void PortalSession::prepareFor(ScreenShareKind kind) {
    std::lock_guard guard(negotiateLock_);
    if (!stream_) kind_ = kind;
}

PortalSession::~PortalSession() {
    stopStream();
    closeSession();
    if (connection_) g_object_unref(connection_);
    if (context_) g_main_context_unref(context_);
}

// Shows the dialog (or restores the earlier choice) once; later calls answer the same.
const PortalSession::Stream& PortalSession::negotiate() {
    std::lock_guard guard(negotiateLock_);
    if (stream_) return *stream_;
    connect();
    g_main_context_push_thread_default(context_);
    struct Pop {
        GMainContext* c;
        ~Pop() { g_main_context_pop_thread_default(c); }
    } pop{context_};

    const std::uint32_t sourceTypes = property("AvailableSourceTypes");
    // A portal without a backend that can share screens offers no source types.
    if ((sourceTypes & (portalMonitorSource | portalWindowSource)) == 0) throw CaptureError::noContent(portalMissingSentence);
    const std::uint32_t wanted = kind_ == ScreenShareKind::window ? portalWindowSource : portalMonitorSource;
    if ((sourceTypes & wanted) == 0)
        throw CaptureError::noContent(kind_ == ScreenShareKind::window
                                          ? "This desktop shares only whole screens: record the display or an area."
                                          : "This desktop shares only single windows: record a window.");
    // Without PipeWire the desktop would never answer the start.
    if (!pipeWireRunning()) throw CaptureError::noContent(pipeWireMissingSentence);
    const std::uint32_t cursorModes = property("AvailableCursorModes");
    cursorEmbedded_ = options_.embedCursor || (cursorModes & cursorMetadataMode) == 0;
    if (cursorEmbedded_)
        logMessage(LogLevel::warning, "capture",
                   "The desktop cannot send the cursor apart from the picture: it is drawn into the frames.");

    GVariant* created = request("CreateSession", [&](GVariantBuilder* options) {
        g_variant_builder_add(options, "{sv}", "session_handle_token", g_variant_new_string(newToken().c_str()));
        return g_variant_new("(a{sv})", options);
    });
    if (GVariant* handle = dictionaryValue(created, "session_handle", nullptr)) {
        sessionPath_ = g_variant_get_string(handle, nullptr);
        g_variant_unref(handle);
    }
    g_variant_unref(created);
    if (sessionPath_.empty()) throw CaptureError::noContent("The desktop did not open a screen-sharing session.");
    watchSession();

    std::string token = storedToken();
    auto select = [&](const std::string& restore, bool* refused) {
        return request(
            "SelectSources",
            [&](GVariantBuilder* options) {
                g_variant_builder_add(options, "{sv}", "types", g_variant_new_uint32(wanted));
                g_variant_builder_add(options, "{sv}", "multiple", g_variant_new_boolean(FALSE));
                g_variant_builder_add(options, "{sv}", "cursor_mode",
                                      g_variant_new_uint32(cursorEmbedded_ ? cursorEmbeddedMode : cursorMetadataMode));
                g_variant_builder_add(options, "{sv}", "persist_mode", g_variant_new_uint32(2));
                if (!restore.empty())
                    g_variant_builder_add(options, "{sv}", "restore_token", g_variant_new_string(restore.c_str()));
                return g_variant_new("(oa{sv})", sessionPath_.c_str(), options);
            },
            options_.dialogTimeoutSeconds, refused);
    };
    bool refused = false;
    GVariant* selected = select(token, token.empty() ? nullptr : &refused);
    if (!selected) {
        // The portal refused the token itself: it is forgotten, and the desktop asks once.
        logMessage(LogLevel::warning, "capture", "The desktop refused the remembered screen-sharing choice; asking again.");
        forgetToken();
        token.clear();
        selected = select(token, nullptr);
    }
    g_variant_unref(selected);

    // A token the desktop still knows starts without a dialog, so a start that does not
    // answer soon never will; only a dialog gets the user's time.
    const bool restoring = !token.empty() && permissionStoreKnows(token);
    GVariant* started = request(
        "Start",
        [&](GVariantBuilder* options) { return g_variant_new("(osa{sv})", sessionPath_.c_str(), "", options); },
        restoring ? options_.restoreTimeoutSeconds : options_.dialogTimeoutSeconds, nullptr,
        restoring ? "The desktop's screen sharing did not answer, so recording did not start. Its portal service or "
                    "PipeWire may have stopped; logging in again starts them."
                  : nullptr);
    Stream stream;
    bool found = false;
    if (GVariant* streams = dictionaryValue(started, "streams", G_VARIANT_TYPE("a(ua{sv})"))) {
        if (g_variant_n_children(streams) > 0) {
            GVariant* props = nullptr;
            g_variant_get_child(streams, 0, "(u@a{sv})", &stream.node, &props);
            g_variant_lookup(props, "position", "(ii)", &stream.x, &stream.y);
            g_variant_lookup(props, "size", "(ii)", &stream.width, &stream.height);
            g_variant_lookup(props, "source_type", "u", &stream.sourceType);
            g_variant_unref(props);
            found = true;
        }
        g_variant_unref(streams);
    }
    if (GVariant* next = dictionaryValue(started, "restore_token", G_VARIANT_TYPE_STRING)) {
        // The token restores what was granted, which is what the dialog offered: this kind.
        const std::string text = g_variant_get_string(next, nullptr);
        g_variant_unref(next);
        const ScreenShareKind granted = stream.sourceType == portalWindowSource ? ScreenShareKind::window : ScreenShareKind::screen;
        if (options_.restoreTokenChanged) options_.restoreTokenChanged(granted, text);
    }
    g_variant_unref(started);
    if (!found || stream.width <= 0 || stream.height <= 0)
        throw CaptureError::noContent("The desktop shared nothing to record.");
    stream_ = stream;
    return *stream_;
}

// The stored token of this kind; one the portal would refuse is forgotten here.
std::string PortalSession::storedToken() {
    std::string token = options_.restoreToken ? options_.restoreToken(kind_) : std::string();
    if (!token.empty() && !isWellFormedRestoreToken(token)) {
        logMessage(LogLevel::warning, "capture", "A malformed screen-sharing token was forgotten.");
        forgetToken();
        token.clear();
    }
    return token;
}

void PortalSession::forgetToken() {
    if (options_.restoreTokenChanged) options_.restoreTokenChanged(kind_, "");
}

// Whether the portal's permission store holds the token, so that the desktop restores its
// choice without a dialog. Unknown (no store to ask) counts as no.
bool PortalSession::permissionStoreKnows(const std::string& token) {
    GVariant* reply = g_dbus_connection_call_sync(
        connection_, "org.freedesktop.impl.portal.PermissionStore", "/org/freedesktop/impl/portal/PermissionStore",
        "org.freedesktop.impl.portal.PermissionStore", "Lookup", g_variant_new("(ss)", "screencast", token.c_str()),
        nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    if (!reply) return false;
    g_variant_unref(reply);
    return true;
}

// The desktop says when it closes the session (its backend stopped, or the user ended the
// sharing from the desktop's own indicator).
void PortalSession::watchSession() {
    sessionSubscription_ = g_dbus_connection_signal_subscribe(
        connection_, portalName, "org.freedesktop.portal.Session", "Closed", sessionPath_.c_str(), nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*, gpointer self) {
            auto* session = static_cast<PortalSession*>(self);
            session->sessionPath_.clear();  // closed already
            session->streamLost(Loss::session, "the desktop closed the screen-sharing session");
        },
        this, nullptr);
}

// Hands the session's signals over; the thread that asks for frames does it.
void PortalSession::pollSession() {
    if (!context_ || !sessionSubscription_) return;
    std::unique_lock guard(negotiateLock_, std::try_to_lock);
    if (!guard.owns_lock()) return;
    if (!g_main_context_acquire(context_)) return;
    while (g_main_context_iteration(context_, FALSE)) {
    }
    g_main_context_release(context_);
}

void PortalSession::connect() {
    if (connection_) return;
    GErrorText e;
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &e.error);
    if (!address) throw CaptureError::noContent(portalMissingSentence);
    context_ = g_main_context_new();
    connection_ = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &e.error);
    g_free(address);
    if (!connection_) {
        logMessage(LogLevel::error, "capture", "No session bus for the screen-cast portal: " + e.text());
        throw CaptureError::noContent(portalMissingSentence);
    }
    // The unique name becomes part of every request's object path.
    std::string sender = g_dbus_connection_get_unique_name(connection_);
    sender.erase(0, 1);
    std::replace(sender.begin(), sender.end(), '.', '_');
    sender_ = sender;
}

std::uint32_t PortalSession::property(const char* name) {
    GErrorText e;
    GVariant* reply = g_dbus_connection_call_sync(connection_, portalName, portalPath, "org.freedesktop.DBus.Properties",
                                                  "Get", g_variant_new("(ss)", screenCastInterface, name),
                                                  G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &e.error);
    if (!reply) {
        logMessage(LogLevel::error, "capture", "The screen-cast portal does not answer: " + e.text());
        throw CaptureError::noContent(portalMissingSentence);
    }
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    const std::uint32_t answer = g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32) ? g_variant_get_uint32(value) : 0;
    g_variant_unref(value);
    g_variant_unref(reply);
    return answer;
}

std::string PortalSession::newToken() { return "quillmere" + std::to_string(::getpid()) + "_" + std::to_string(++tokens_); }

// Calls a ScreenCast method that answers through a Request object and waits for its
// Response. `parameters` adds its options to the builder and returns the call's tuple.
// The results dictionary; throws when the user declined or the call failed.
// A call the portal refuses as invalid, when `refused` is given, sets it and answers null.
// Without an answer within `timeoutSeconds` the request is closed and `timeoutSentence`
// (or, for a dialog, that nothing was chosen) thrown.
template <typename Parameters>
GVariant* PortalSession::request(const char* method, Parameters parameters, int timeoutSeconds, bool* refused,
                  const char* timeoutSentence) {
    const std::string token = newToken();
    const std::string path = "/org/freedesktop/portal/desktop/request/" + sender_ + "/" + token;
    struct Answer {
        bool done = false;
        std::uint32_t code = 2;
        GVariant* results = nullptr;
    } answer;
    // Subscribed before the call, so that a quick answer is not missed.
    const guint subscription = g_dbus_connection_signal_subscribe(
        connection_, portalName, "org.freedesktop.portal.Request", "Response", path.c_str(), nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* params, gpointer data) {
            auto* a = static_cast<Answer*>(data);
            g_variant_get(params, "(u@a{sv})", &a->code, &a->results);
            a->done = true;
        },
        &answer, nullptr);
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    GVariant* arguments = parameters(&options);
    GErrorText e;
    GVariant* reply = g_dbus_connection_call_sync(connection_, portalName, portalPath, screenCastInterface, method,
                                                  arguments, G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, 30000,
                                                  nullptr, &e.error);
    if (!reply) {
        g_dbus_connection_signal_unsubscribe(connection_, subscription);
        logMessage(LogLevel::error, "capture", std::string("Screen-cast ") + method + " failed: " + e.text());
        if (refused && g_error_matches(e.error, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS)) {
            *refused = true;
            return nullptr;
        }
        throw CaptureError::noContent("The desktop's screen sharing failed: " + e.text());
    }
    g_variant_unref(reply);
    bool timedOut = false;
    GSource* timeout = g_timeout_source_new_seconds(static_cast<guint>(std::max(1, timeoutSeconds)));
    g_source_set_callback(
        timeout, [](gpointer flag) { *static_cast<bool*>(flag) = true; return G_SOURCE_REMOVE; }, &timedOut, nullptr);
    g_source_attach(timeout, context_);
    while (!answer.done && !timedOut) g_main_context_iteration(context_, TRUE);
    g_source_destroy(timeout);
    g_source_unref(timeout);
    g_dbus_connection_signal_unsubscribe(connection_, subscription);
    if (!answer.done) {
        // A dialog left open must not stay behind: closing the request dismisses it.
        g_dbus_connection_call_sync(connection_, portalName, path.c_str(), "org.freedesktop.portal.Request", "Close",
                                    nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
        if (timeoutSentence) {
            logMessage(LogLevel::error, "capture", std::string("Screen-cast ") + method + " got no answer in time.");
            throw CaptureError::noContent(timeoutSentence);
        }
        throw CaptureError::noContent("No screen or window was chosen to share.");
    }
    if (answer.code != 0) {
        if (answer.results) g_variant_unref(answer.results);
        if (answer.code == 1) throw CaptureError::noContent("No screen or window was chosen to share.");
        throw CaptureError::noContent("The desktop's screen sharing failed.");
    }
    return answer.results ? answer.results : g_variant_ref_sink(g_variant_new("a{sv}", nullptr));
}

int PortalSession::openRemote() {
    GErrorText e;
    GUnixFDList* fds = nullptr;
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    GVariant* reply = g_dbus_connection_call_with_unix_fd_list_sync(
        connection_, portalName, portalPath, screenCastInterface, "OpenPipeWireRemote",
        g_variant_new("(oa{sv})", sessionPath_.c_str(), &options), G_VARIANT_TYPE("(h)"), G_DBUS_CALL_FLAGS_NONE,
        10000, nullptr, &fds, nullptr, &e.error);
    if (!reply) throw CaptureError::noContent("The screen stream could not be opened: " + e.text());
    gint32 index = -1;
    g_variant_get(reply, "(h)", &index);
    g_variant_unref(reply);
    const int fd = fds ? g_unix_fd_list_get(fds, index, &e.error) : -1;
    if (fds) g_object_unref(fds);
    if (fd < 0) throw CaptureError::noContent("The screen stream could not be opened.");
    return fd;
}

// Keeps the desktop from blanking the screen or locking while the take runs, as the X11
// capture holds the screen saver; ends with the session. Nothing happens where the desktop
// cannot do it.
void PortalSession::inhibitIdle() {
    const std::string token = newToken();
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    g_variant_builder_add(&options, "{sv}", "reason", g_variant_new_string("Recording the screen"));
    constexpr std::uint32_t idle = 8;
    GVariant* reply = g_dbus_connection_call_sync(connection_, portalName, portalPath, "org.freedesktop.portal.Inhibit",
                                                  "Inhibit", g_variant_new("(sua{sv})", "", idle, &options),
                                                  G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    if (!reply) return;
    const gchar* handle = nullptr;
    g_variant_get(reply, "(&o)", &handle);
    inhibitPath_ = handle;
    g_variant_unref(reply);
}

void PortalSession::closeSession() {
    if (connection_ && sessionSubscription_) g_dbus_connection_signal_unsubscribe(connection_, sessionSubscription_);
    sessionSubscription_ = 0;
    if (connection_ && !inhibitPath_.empty())
        g_dbus_connection_call_sync(connection_, portalName, inhibitPath_.c_str(), "org.freedesktop.portal.Request",
                                    "Close", nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    inhibitPath_.clear();
    if (!connection_ || sessionPath_.empty()) return;
    g_dbus_connection_call_sync(connection_, portalName, sessionPath_.c_str(), "org.freedesktop.portal.Session",
                                "Close", nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    sessionPath_.clear();
}

bool portalScreenCastAvailable() {
    GErrorText e;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &e.error);
    if (!bus) return false;
    GVariant* reply = g_dbus_connection_call_sync(bus, portalName, portalPath, "org.freedesktop.DBus.Properties", "Get",
                                                  g_variant_new("(ss)", screenCastInterface, "AvailableSourceTypes"),
                                                  G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, nullptr);
    g_object_unref(bus);
    if (!reply) return false;
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    const bool offered = g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32) && g_variant_get_uint32(value) != 0;
    g_variant_unref(value);
    g_variant_unref(reply);
    return offered;
}

}  // namespace qm
