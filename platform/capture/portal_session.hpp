#pragma once
// One screen-cast session of the desktop's portal and, once opened, its PipeWire stream. The
// D-Bus side (the dialog, tokens, the session's life) is in portal_session.cpp, the PipeWire
// side (the stream, its frames and the cursor metadata) in portal_stream.cpp. Only the portal
// screen uses it.
#include <gio/gio.h>
#include <pipewire/pipewire.h>
#include <spa/param/video/raw.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/capture/cursor_pictures.hpp"
#include "platform/capture/portal_screen.hpp"
#include "platform/capture/stream_pixels.hpp"

namespace qm {

// The source types of the ScreenCast interface.
inline constexpr std::uint32_t portalMonitorSource = 1, portalWindowSource = 2;

// The D-Bus connection is the session's own and stays open while it streams (the portal ends
// the session with its client's connection).
class PortalSession {
public:
    explicit PortalSession(PortalOptions options) : options_(std::move(options)) {}
    ~PortalSession();
    PortalSession(const PortalSession&) = delete;
    PortalSession& operator=(const PortalSession&) = delete;

    struct Stream {
        std::uint32_t node = 0;
        int x = 0, y = 0, width = 0, height = 0;
        std::uint32_t sourceType = portalMonitorSource;
    };

    void prepareFor(ScreenShareKind kind);
    const Stream& negotiate();
    bool cursorEmbedded() const { return cursorEmbedded_; }
    std::uint64_t framesReceived() const { return received_; }

    void openStream(std::optional<Rect2> crop, int frameRate);
    std::shared_ptr<PixelBuffer> frameAfter(std::uint64_t& seen);
    std::optional<Point2> pointer();
    std::optional<CursorImage> cursorImage();

private:
    // Why the stream ended: its node went (the shared window closed, or the desktop stopped
    // the cast), the desktop closed the session, or PipeWire itself went away.
    enum class Loss { none, source, session, pipeWire };

    void streamLost(Loss why, const std::string& detail);

    // ---- D-Bus ----
    std::string storedToken();
    void forgetToken();
    bool permissionStoreKnows(const std::string& token);
    void watchSession();
    void pollSession();
    void connect();
    std::uint32_t property(const char* name);
    std::string newToken();
    template <typename Parameters>
    GVariant* request(const char* method, Parameters parameters, int timeoutSeconds = 30, bool* refused = nullptr,
                      const char* timeoutSentence = nullptr);
    int openRemote();
    void inhibitIdle();
    void closeSession();

    // ---- PipeWire ----
    void stopStream();
    // On the PipeWire thread:
    void stateChanged(pw_stream_state state, const char* error);
    void paramChanged(std::uint32_t id, const spa_pod* param);
    void process();
    void readCursor(spa_buffer* buffer);
    std::shared_ptr<PixelBuffer> copyFrame(spa_buffer* buffer);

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
    CursorPictures pictures_;
};

}  // namespace qm
