#include "platform/capture/portal_screen.hpp"

#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <pipewire/pipewire.h>
#include <spa/buffer/meta.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>
#include <X11/Xcursor/Xcursor.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/capture/capture_error.hpp"
#include "core/model/log.hpp"
#include "platform/capture/stream_buffer.hpp"
#include "platform/capture/stream_pixels.hpp"

namespace qm {

namespace {

constexpr const char* portalName = "org.freedesktop.portal.Desktop";
constexpr const char* portalPath = "/org/freedesktop/portal/desktop";
constexpr const char* screenCastInterface = "org.freedesktop.portal.ScreenCast";

// Cursor modes and source types of the ScreenCast interface.
constexpr std::uint32_t cursorEmbeddedMode = 2, cursorMetadataMode = 4;
constexpr std::uint32_t monitorSource = 1, windowSource = 2;
// Cursor metadata must allow bitmaps this large: a smaller maximum makes the compositor leave
// the metadata out altogether.
constexpr int largestCursor = 384;
std::optional<StreamPixelFormat> streamPixelFormat(std::uint32_t format) {
    switch (format) {
    case SPA_VIDEO_FORMAT_BGRx: return StreamPixelFormat::bgrx;
    case SPA_VIDEO_FORMAT_BGRA: return StreamPixelFormat::bgra;
    case SPA_VIDEO_FORMAT_RGBx: return StreamPixelFormat::rgbx;
    case SPA_VIDEO_FORMAT_RGBA: return StreamPixelFormat::rgba;
    default: return std::nullopt;
    }
}

// Why a running take lost its picture.
constexpr const char* sharingEndedSentence =
    "Screen sharing stopped because the desktop ended it (its screen-sharing service may have stopped), so "
    "recording stopped. What was recorded until then is kept.";
constexpr const char* pipeWireGoneSentence =
    "Screen sharing stopped because PipeWire, which carries the shared picture, went away, so recording "
    "stopped. What was recorded until then is kept.";

// The serial of the theme's arrow, apart from those of pictures the stream sends (1, 2, ...).
constexpr std::uint32_t themeArrowSerial = 0xffffffffu;
constexpr std::size_t cursorMetaSize(int w, int h) {
    return sizeof(spa_meta_cursor) + sizeof(spa_meta_bitmap) + static_cast<std::size_t>(w) * h * 4;
}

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

// The arrow of the user's cursor theme (XCURSOR_THEME and XCURSOR_SIZE, as Wayland desktops
// set them), read from its files: no display is needed.
std::optional<CursorImage> themeArrow() {
    const char* theme = std::getenv("XCURSOR_THEME");
    const char* sizeText = std::getenv("XCURSOR_SIZE");
    const int size = sizeText && std::atoi(sizeText) > 0 ? std::atoi(sizeText) : 24;
    for (const char* name : {"default", "left_ptr"}) {
        XcursorImage* image = XcursorLibraryLoadImage(name, theme && *theme ? theme : nullptr, size);
        if (!image) continue;
        CursorImage arrow;
        arrow.serial = themeArrowSerial;
        arrow.width = static_cast<int>(image->width);
        arrow.height = static_cast<int>(image->height);
        arrow.hotspotX = static_cast<int>(image->xhot);
        arrow.hotspotY = static_cast<int>(image->yhot);
        arrow.argb.assign(image->pixels, image->pixels + static_cast<std::size_t>(image->width) * image->height);
        XcursorImageDestroy(image);
        return arrow;
    }
    return std::nullopt;
}

}  // namespace

// One screen-cast session of the portal and, once opened, its PipeWire stream. The D-Bus
// connection is the session's own and stays open while it streams (the portal ends the session
// with its client's connection).
class PortalSession {
public:
    explicit PortalSession(PortalOptions options) : options_(std::move(options)) {}

    // What the next negotiation asks the desktop for.
    void prepareFor(ScreenShareKind kind) {
        std::lock_guard guard(negotiateLock_);
        if (!stream_) kind_ = kind;
    }
    ~PortalSession() {
        stopStream();
        closeSession();
        if (connection_) g_object_unref(connection_);
        if (context_) g_main_context_unref(context_);
    }

    struct Stream {
        std::uint32_t node = 0;
        int x = 0, y = 0, width = 0, height = 0;
        std::uint32_t sourceType = monitorSource;
    };

    // Shows the dialog (or restores the earlier choice) once; later calls answer the same.
    const Stream& negotiate() {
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
        if ((sourceTypes & (monitorSource | windowSource)) == 0) throw CaptureError::noContent(portalMissingSentence);
        const std::uint32_t wanted = kind_ == ScreenShareKind::window ? windowSource : monitorSource;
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
            const ScreenShareKind granted = stream.sourceType == windowSource ? ScreenShareKind::window : ScreenShareKind::screen;
            if (options_.restoreTokenChanged) options_.restoreTokenChanged(granted, text);
        }
        g_variant_unref(started);
        if (!found || stream.width <= 0 || stream.height <= 0)
            throw CaptureError::noContent("The desktop shared nothing to record.");
        stream_ = stream;
        return *stream_;
    }

    bool cursorEmbedded() const { return cursorEmbedded_; }
    std::uint64_t framesReceived() const { return received_; }

    // Connects the PipeWire stream of the negotiated node; frames are cropped to `crop`
    // (stream pixels) when given.
    void openStream(std::optional<Rect2> crop, int frameRate) {
        std::lock_guard guard(negotiateLock_);
        if (loop_) throw CaptureError::noContent("This screen is already being recorded.");
        if (!stream_) throw CaptureError::noContent("The desktop shared nothing to record.");
        crop_ = crop;
        const int fd = openRemote();
        inhibitIdle();
        pw_init(nullptr, nullptr);
        loop_ = pw_thread_loop_new("qm-screencast", nullptr);
        pwContext_ = pw_context_new(pw_thread_loop_get_loop(loop_), nullptr, 0);
        if (!loop_ || !pwContext_ || pw_thread_loop_start(loop_) < 0) {
            ::close(fd);
            throw CaptureError::noContent("The screen stream could not be started (PipeWire).");
        }
        pw_thread_loop_lock(loop_);
        core_ = pw_context_connect_fd(pwContext_, fd, nullptr, 0);
        if (!core_) {
            pw_thread_loop_unlock(loop_);
            throw CaptureError::noContent("The screen stream could not be started (PipeWire).");
        }
        // PipeWire going away shows as an error of the connection; the desktop ending the cast
        // as the removal of the stream's node.
        static const pw_core_events coreEvents = [] {
            pw_core_events e{};
            e.version = PW_VERSION_CORE_EVENTS;
            e.error = [](void* self, std::uint32_t id, int, int res, const char* message) {
                if (id == PW_ID_CORE && res == -EPIPE)
                    static_cast<PortalSession*>(self)->streamLost(Loss::pipeWire,
                                                                  std::string("PipeWire went away: ") + (message ? message : ""));
            };
            return e;
        }();
        pw_core_add_listener(core_, &coreListener_, &coreEvents, this);
        registry_ = pw_core_get_registry(core_, PW_VERSION_REGISTRY, 0);
        static const pw_registry_events registryEvents = [] {
            pw_registry_events e{};
            e.version = PW_VERSION_REGISTRY_EVENTS;
            e.global_remove = [](void* self, std::uint32_t id) {
                auto* session = static_cast<PortalSession*>(self);
                if (session->stream_ && id == session->stream_->node && !session->stopping_)
                    session->streamLost(Loss::source, "the shared screen's stream was removed");
            };
            return e;
        }();
        if (registry_) pw_registry_add_listener(registry_, &registryListener_, &registryEvents, this);
        pwStream_ = pw_stream_new(core_, "Quillmere screen",
                                  pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture",
                                                    PW_KEY_MEDIA_ROLE, "Screen", nullptr));
        static const pw_stream_events events = [] {
            pw_stream_events e{};
            e.version = PW_VERSION_STREAM_EVENTS;
            e.state_changed = [](void* self, pw_stream_state, pw_stream_state state, const char* error) {
                static_cast<PortalSession*>(self)->stateChanged(state, error);
            };
            e.param_changed = [](void* self, std::uint32_t id, const spa_pod* param) {
                static_cast<PortalSession*>(self)->paramChanged(id, param);
            };
            e.process = [](void* self) { static_cast<PortalSession*>(self)->process(); };
            return e;
        }();
        pw_stream_add_listener(pwStream_, &listener_, &events, this);

        std::uint8_t buffer[1024];
        spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
        spa_rectangle size{static_cast<std::uint32_t>(stream_->width), static_cast<std::uint32_t>(stream_->height)};
        spa_rectangle minSize{1, 1}, maxSize{16384, 16384};
        spa_fraction rate{static_cast<std::uint32_t>(std::max(1, frameRate)), 1}, minRate{0, 1},
            maxRate{static_cast<std::uint32_t>(std::max(1, frameRate)), 1};
        const spa_pod* params[1];
        params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &b, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
            SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
            SPA_POD_CHOICE_ENUM_Id(5, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRA,
                                   SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_RGBA),
            SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&size, &minSize, &maxSize),
            SPA_FORMAT_VIDEO_framerate, SPA_POD_CHOICE_RANGE_Fraction(&rate, &minRate, &maxRate)));
        const int connected =
            pw_stream_connect(pwStream_, PW_DIRECTION_INPUT, stream_->node,
                              static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS),
                              params, 1);
        pw_thread_loop_unlock(loop_);
        if (connected < 0) throw CaptureError::noContent("The screen stream could not be started (PipeWire).");
    }

    // The newest frame when it is newer than `seen`; throws when the stream ended: the shared
    // window closed (targetNotFound), or screen sharing itself went away (sharingStopped).
    std::shared_ptr<PixelBuffer> frameAfter(std::uint64_t& seen) {
        pollSession();
        std::lock_guard guard(frameLock_);
        if (lost_ != Loss::none) {
            if (lost_ == Loss::pipeWire) throw CaptureError::sharingStopped(pipeWireGoneSentence);
            if (lost_ == Loss::source && stream_ && stream_->sourceType == windowSource)
                throw CaptureError::targetNotFound("That window");
            throw CaptureError::sharingStopped(sharingEndedSentence);
        }
        if (!latest_ || frameSerial_ == seen) return nullptr;
        seen = frameSerial_;
        return latest_;
    }

    std::optional<Point2> pointer() {
        std::lock_guard guard(cursorLock_);
        if (!pointer_ || !stream_) return std::nullopt;
        return Point2{stream_->x + pointer_->x, stream_->y + pointer_->y};
    }

    // The picture the stream last sent; until it sends one (a compositor sends it only when the
    // pointer's shape changes), the cursor theme's arrow, which is what the desktop shows where
    // no program chose another pointer.
    std::optional<CursorImage> cursorImage() {
        std::lock_guard guard(cursorLock_);
        if (cursor_) return cursor_;
        if (!pointer_) return std::nullopt;
        static const std::optional<CursorImage> arrow = themeArrow();
        return arrow;
    }

private:
    // Why the stream ended: its node went (the shared window closed, or the desktop stopped
    // the cast), the desktop closed the session, or PipeWire itself went away.
    enum class Loss { none, source, session, pipeWire };

    void streamLost(Loss why, const std::string& detail) {
        std::lock_guard guard(frameLock_);
        if (lost_ != Loss::none) return;
        logMessage(LogLevel::error, "capture", "The screen stream ended: " + detail);
        lost_ = why;
    }

    // The stored token of this kind; one the portal would refuse is forgotten here.
    std::string storedToken() {
        std::string token = options_.restoreToken ? options_.restoreToken(kind_) : std::string();
        if (!token.empty() && !isWellFormedRestoreToken(token)) {
            logMessage(LogLevel::warning, "capture", "A malformed screen-sharing token was forgotten.");
            forgetToken();
            token.clear();
        }
        return token;
    }

    void forgetToken() {
        if (options_.restoreTokenChanged) options_.restoreTokenChanged(kind_, "");
    }

    // Whether the portal's permission store holds the token, so that the desktop restores its
    // choice without a dialog. Unknown (no store to ask) counts as no.
    bool permissionStoreKnows(const std::string& token) {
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
    void watchSession() {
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
    void pollSession() {
        if (!context_ || !sessionSubscription_) return;
        std::unique_lock guard(negotiateLock_, std::try_to_lock);
        if (!guard.owns_lock()) return;
        if (!g_main_context_acquire(context_)) return;
        while (g_main_context_iteration(context_, FALSE)) {
        }
        g_main_context_release(context_);
    }

    void connect() {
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

    std::uint32_t property(const char* name) {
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

    std::string newToken() { return "quillmere" + std::to_string(::getpid()) + "_" + std::to_string(++tokens_); }

    // Calls a ScreenCast method that answers through a Request object and waits for its
    // Response. `parameters` adds its options to the builder and returns the call's tuple.
    // The results dictionary; throws when the user declined or the call failed.
    // A call the portal refuses as invalid, when `refused` is given, sets it and answers null.
    // Without an answer within `timeoutSeconds` the request is closed and `timeoutSentence`
    // (or, for a dialog, that nothing was chosen) thrown.
    template <typename Parameters>
    GVariant* request(const char* method, Parameters parameters, int timeoutSeconds = 30, bool* refused = nullptr,
                      const char* timeoutSentence = nullptr) {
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

    int openRemote() {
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
    void inhibitIdle() {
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

    void closeSession() {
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

    void stopStream() {
        stopping_ = true;
        if (loop_) pw_thread_loop_stop(loop_);
        if (pwStream_) pw_stream_destroy(pwStream_);
        if (registry_) {
            spa_hook_remove(&registryListener_);
            pw_proxy_destroy(reinterpret_cast<pw_proxy*>(registry_));
        }
        registry_ = nullptr;
        if (core_) spa_hook_remove(&coreListener_);
        if (core_) pw_core_disconnect(core_);
        if (pwContext_) pw_context_destroy(pwContext_);
        if (loop_) pw_thread_loop_destroy(loop_);
        pwStream_ = nullptr;
        core_ = nullptr;
        pwContext_ = nullptr;
        loop_ = nullptr;
    }

    // ---- PipeWire thread ----

    void stateChanged(pw_stream_state state, const char* error) {
        if (state == PW_STREAM_STATE_STREAMING) streamed_ = true;
        if (stopping_) return;
        if (state == PW_STREAM_STATE_ERROR || (streamed_ && state == PW_STREAM_STATE_UNCONNECTED))
            streamLost(Loss::source, error ? error : pw_stream_state_as_string(state));
    }

    void paramChanged(std::uint32_t id, const spa_pod* param) {
        if (!param || id != SPA_PARAM_Format) return;
        std::uint32_t mediaType = 0, mediaSubtype = 0;
        if (spa_format_parse(param, &mediaType, &mediaSubtype) < 0 || mediaType != SPA_MEDIA_TYPE_video ||
            mediaSubtype != SPA_MEDIA_SUBTYPE_raw)
            return;
        spa_video_info_raw info{};
        if (spa_format_video_raw_parse(param, &info) < 0) return;
        format_ = info.format;
        width_ = static_cast<int>(info.size.width);
        height_ = static_cast<int>(info.size.height);

        std::uint8_t buffer[1024];
        spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
        const spa_pod* params[4];
        params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &b, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_dataType,
            SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemFd) | (1 << SPA_DATA_MemPtr))));
        params[1] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &b, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Header),
            SPA_PARAM_META_size, SPA_POD_Int(sizeof(spa_meta_header))));
        const auto* cursorMeta = static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &b, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Cursor),
            SPA_PARAM_META_size,
            SPA_POD_CHOICE_RANGE_Int(static_cast<int>(cursorMetaSize(largestCursor, largestCursor)),
                                     static_cast<int>(cursorMetaSize(1, 1)),
                                     static_cast<int>(cursorMetaSize(largestCursor, largestCursor)))));
        // Where a window lies in a larger picture (a desktop sends it only when asked).
        params[2] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &b, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_VideoCrop),
            SPA_PARAM_META_size, SPA_POD_Int(sizeof(spa_meta_region))));
        params[3] = cursorMeta;
        pw_stream_update_params(pwStream_, params, cursorEmbedded_ ? 3 : 4);
    }

    void process() {
        // Only the newest buffer matters; older ones go straight back.
        pw_buffer* newest = nullptr;
        while (pw_buffer* b = pw_stream_dequeue_buffer(pwStream_)) {
            readCursor(b->buffer);
            if (b->buffer->datas[0].chunk && b->buffer->datas[0].chunk->size > 0) {
                ++received_;
                if (newest) pw_stream_queue_buffer(pwStream_, newest);
                newest = b;
            } else {
                pw_stream_queue_buffer(pwStream_, b);  // the cursor alone
            }
        }
        if (!newest) return;
        auto frame = copyFrame(newest->buffer);
        pw_stream_queue_buffer(pwStream_, newest);
        if (!frame) return;
        std::lock_guard guard(frameLock_);
        latest_ = std::move(frame);
        ++frameSerial_;
    }

    void readCursor(spa_buffer* buffer) {
        spa_meta* meta = spa_buffer_find_meta(buffer, SPA_META_Cursor);
        if (!meta || meta->size < sizeof(spa_meta_cursor)) return;
        auto* cursor = static_cast<spa_meta_cursor*>(meta->data);
        if (!spa_meta_cursor_is_valid(cursor)) return;
        std::lock_guard guard(cursorLock_);
        pointer_ = Point2{static_cast<double>(cursor->position.x), static_cast<double>(cursor->position.y)};
        if (cursor->bitmap_offset < sizeof(spa_meta_cursor) ||
            std::size_t(cursor->bitmap_offset) + sizeof(spa_meta_bitmap) > meta->size)
            return;  // the place alone (its hot spot is not filled in then)
        auto* bitmap = SPA_PTROFF(cursor, cursor->bitmap_offset, spa_meta_bitmap);
        if (bitmap->size.width == 0 || bitmap->size.height == 0 || bitmap->offset < sizeof(spa_meta_bitmap)) return;
        // The picture must lie inside the metadata the buffer carries.
        const std::size_t rowBytes = bitmap->stride > 0 ? std::size_t(bitmap->stride) : std::size_t(bitmap->size.width) * 4;
        if (rowBytes < std::size_t(bitmap->size.width) * 4 ||
            std::size_t(cursor->bitmap_offset) + bitmap->offset + rowBytes * bitmap->size.height > meta->size)
            return;
        const auto* pixels = SPA_PTROFF(bitmap, bitmap->offset, const std::uint8_t);
        CursorImage image;
        image.width = static_cast<int>(bitmap->size.width);
        image.height = static_cast<int>(bitmap->size.height);
        image.hotspotX = cursor->hotspot.x;
        image.hotspotY = cursor->hotspot.y;
        const auto format = streamPixelFormat(bitmap->format);
        if (!format) return;
        image.argb = cursorPixels(pixels, static_cast<int>(rowBytes), image.width, image.height, *format);
        rememberCursor(std::move(image));
    }

    // Makes `image` the current pointer. A picture the stream sent before (the same pointer
    // shape again) keeps its serial, so the take's catalog holds each picture once.
    void rememberCursor(CursorImage image) {
        const auto same = [&](const CursorImage& seen) {
            return seen.width == image.width && seen.height == image.height && seen.hotspotX == image.hotspotX &&
                   seen.hotspotY == image.hotspotY && seen.argb == image.argb;
        };
        const auto known = std::find_if(seenCursors_.begin(), seenCursors_.end(), same);
        if (known != seenCursors_.end()) {
            image.serial = known->serial;
        } else {
            image.serial = ++cursorSerial_;
            if (seenCursors_.size() >= 64) seenCursors_.erase(seenCursors_.begin());
            seenCursors_.push_back(image);
        }
        cursor_ = std::move(image);
    }

    std::shared_ptr<PixelBuffer> copyFrame(spa_buffer* buffer) {
        const auto format = streamPixelFormat(format_);
        if (!format) return nullptr;
        return bufferPicture(buffer, *format, width_, height_, crop_);
    }

    PortalOptions options_;
    std::mutex negotiateLock_;
    GMainContext* context_ = nullptr;
    GDBusConnection* connection_ = nullptr;
    std::string sender_;
    std::string sessionPath_;
    std::string inhibitPath_;
    unsigned tokens_ = 0;
    std::optional<Stream> stream_;
    ScreenShareKind kind_ = ScreenShareKind::screen;
    guint sessionSubscription_ = 0;
    std::atomic<bool> cursorEmbedded_{false};

    pw_thread_loop* loop_ = nullptr;
    pw_context* pwContext_ = nullptr;
    pw_core* core_ = nullptr;
    pw_stream* pwStream_ = nullptr;
    spa_hook listener_{};
    pw_registry* registry_ = nullptr;
    spa_hook coreListener_{}, registryListener_{};
    std::optional<Rect2> crop_;
    // PipeWire-thread state.
    std::uint32_t format_ = SPA_VIDEO_FORMAT_BGRx;
    int width_ = 0, height_ = 0;
    bool streamed_ = false;
    std::atomic<bool> stopping_{false};
    std::atomic<std::uint64_t> received_{0};

    std::mutex frameLock_;
    std::shared_ptr<PixelBuffer> latest_;
    std::uint64_t frameSerial_ = 0;
    Loss lost_ = Loss::none;

    std::mutex cursorLock_;
    std::optional<Point2> pointer_;
    std::optional<CursorImage> cursor_;
    std::uint32_t cursorSerial_ = 0;
    std::vector<CursorImage> seenCursors_;
};

namespace {

class PortalFrames : public FrameSource {
public:
    explicit PortalFrames(std::shared_ptr<PortalSession> session) : session_(std::move(session)) {}
    std::shared_ptr<PixelBuffer> grabIfChanged() override { return session_->frameAfter(seen_); }
    // Other windows cannot be left out of a shared screen on Wayland.
    void setFilter(const ContentFilter&) override {}

private:
    std::shared_ptr<PortalSession> session_;
    std::uint64_t seen_ = 0;
};

class PortalPointer : public PointerReader {
public:
    explicit PortalPointer(std::shared_ptr<PortalSession> session) : session_(std::move(session)) {}
    std::optional<Point2> position() override { return session_->pointer(); }

private:
    std::shared_ptr<PortalSession> session_;
};

class PortalCursorImages : public CursorImageReader {
public:
    explicit PortalCursorImages(std::shared_ptr<PortalSession> session) : session_(std::move(session)) {}
    std::optional<CursorImage> current() override { return session_->cursorImage(); }

private:
    std::shared_ptr<PortalSession> session_;
};

}  // namespace

PortalScreen::PortalScreen(PortalOptions options) : session_(std::make_shared<PortalSession>(std::move(options))) {}
PortalScreen::~PortalScreen() = default;

void PortalScreen::prepareFor(const CaptureTarget& target) { session_->prepareFor(screenShareKindFor(target)); }

ShareableContent PortalScreen::loadShareableContent() {
    const PortalSession::Stream& stream = session_->negotiate();
    ShareableContent content;
    const bool window = stream.sourceType == windowSource;
    ShareableDisplay display;
    display.displayID = streamDisplayID;
    display.name = window ? "Shared window" : "Shared screen";
    display.frame = Rect2{window ? 0.0 : stream.x, window ? 0.0 : stream.y, static_cast<double>(stream.width),
                          static_cast<double>(stream.height)};
    content.displays.push_back(display);
    // The same stream as a window, so that a window take records what the user shared too.
    ShareableWindow shared;
    shared.windowID = streamWindowID;
    shared.title = display.name;
    shared.frame = display.frame;
    content.windows.push_back(shared);
    return content;
}

std::set<std::uint32_t> PortalScreen::ownOnScreenWindowNumbers(std::int64_t) { return {}; }

std::unique_ptr<FrameSource> PortalScreen::openFrames(const ResolvedTarget& target) {
    const PortalSession::Stream& stream = session_->negotiate();
    std::optional<Rect2> crop;
    if (target.sourceRect && target.display && target.display->frame.width > 0 && target.display->frame.height > 0) {
        // The area in the stream's pixels (the stream may be scaled against the display's points).
        const double sx = stream.width / target.display->frame.width, sy = stream.height / target.display->frame.height;
        crop = Rect2{target.sourceRect->x * sx, target.sourceRect->y * sy, target.sourceRect->width * sx,
                     target.sourceRect->height * sy};
    }
    session_->openStream(crop, 60);
    return std::make_unique<PortalFrames>(session_);
}

std::unique_ptr<PointerReader> PortalScreen::pointer() { return std::make_unique<PortalPointer>(session_); }
std::unique_ptr<CursorImageReader> PortalScreen::cursorImages() { return std::make_unique<PortalCursorImages>(session_); }
bool PortalScreen::cursorEmbedded() const { return session_->cursorEmbedded(); }
std::uint64_t PortalScreen::framesReceived() const { return session_->framesReceived(); }

bool pipeWireRunning() {
    pw_init(nullptr, nullptr);
    pw_loop* loop = pw_loop_new(nullptr);
    if (!loop) return false;
    pw_context* context = pw_context_new(loop, nullptr, 0);
    bool running = false;
    if (context) {
        // Connecting is a local socket's connect(): it answers at once.
        if (pw_core* core = pw_context_connect(context, nullptr, 0)) {
            running = true;
            pw_core_disconnect(core);
        }
        pw_context_destroy(context);
    }
    pw_loop_destroy(loop);
    return running;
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
