#include "platform/capture/portal_session.hpp"

#include <spa/buffer/meta.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>
#include <X11/Xcursor/Xcursor.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/capture/capture_error.hpp"
#include "core/model/log.hpp"
#include "platform/capture/stream_buffer.hpp"
#include "platform/capture/stream_pixels.hpp"

namespace qm {

namespace {

// Cursor metadata must allow bitmaps this large: a smaller maximum makes the compositor leave
// the metadata out altogether.
constexpr int largestCursor = 384;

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

// Connects the PipeWire stream of the negotiated node; frames are cropped to `crop`
// (stream pixels) when given.
void PortalSession::openStream(std::optional<Rect2> crop, int frameRate) {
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


// window closed (targetNotFound), or screen sharing itself went away (sharingStopped).
std::shared_ptr<PixelBuffer> PortalSession::frameAfter(std::uint64_t& seen) {
    pollSession();
    std::lock_guard guard(frameLock_);
    if (lost_ != Loss::none) {
        if (lost_ == Loss::pipeWire) throw CaptureError::sharingStopped(pipeWireGoneSentence);
        if (lost_ == Loss::source && stream_ && stream_->sourceType == portalWindowSource)
            throw CaptureError::targetNotFound("That window");
        throw CaptureError::sharingStopped(sharingEndedSentence);
    }
    if (!latest_ || frameSerial_ == seen) return nullptr;
    seen = frameSerial_;
    return latest_;
}

std::optional<Point2> PortalSession::pointer() {
    std::lock_guard guard(cursorLock_);
    if (!pointer_ || !stream_) return std::nullopt;
    return Point2{stream_->x + pointer_->x, stream_->y + pointer_->y};
}

// The picture the stream last sent; until it sends one (a compositor sends it only when the
// pointer's shape changes), the cursor theme's arrow, which is what the desktop shows where
// no program chose another pointer.
std::optional<CursorImage> PortalSession::cursorImage() {
    std::lock_guard guard(cursorLock_);
    if (cursor_) return cursor_;
    if (!pointer_) return std::nullopt;
    static const std::optional<CursorImage> arrow = themeArrow();
    return arrow;
}

void PortalSession::streamLost(Loss why, const std::string& detail) {
    std::lock_guard guard(frameLock_);
    if (lost_ != Loss::none) return;
    logMessage(LogLevel::error, "capture", "The screen stream ended: " + detail);
    lost_ = why;
}

void PortalSession::stopStream() {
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

void PortalSession::stateChanged(pw_stream_state state, const char* error) {
    if (state == PW_STREAM_STATE_STREAMING) streamed_ = true;
    if (stopping_) return;
    if (state == PW_STREAM_STATE_ERROR || (streamed_ && state == PW_STREAM_STATE_UNCONNECTED))
        streamLost(Loss::source, error ? error : pw_stream_state_as_string(state));
}

void PortalSession::paramChanged(std::uint32_t id, const spa_pod* param) {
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

void PortalSession::process() {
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

void PortalSession::readCursor(spa_buffer* buffer) {
    auto cursor = bufferCursor(buffer);
    if (!cursor) return;
    std::lock_guard guard(cursorLock_);
    pointer_ = cursor->position;
    if (cursor->picture) cursor_ = pictures_.remember(std::move(*cursor->picture));
}

std::shared_ptr<PixelBuffer> PortalSession::copyFrame(spa_buffer* buffer) {
    const auto format = streamPixelFormat(format_);
    if (!format) return nullptr;
    return bufferPicture(buffer, *format, width_, height_, crop_);
}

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

}  // namespace qm
