#include "platform/capture/portal_screen.hpp"

#include <unistd.h>

#include <mutex>

#include "platform/capture/portal_session.hpp"
#include "platform/capture/window_cover.hpp"
#include "platform/capture/x11_own_windows.hpp"

namespace qm {

namespace {

class PortalFrames : public FrameSource {
public:
    explicit PortalFrames(std::shared_ptr<PortalSession> session) : session_(std::move(session)) {}

    // Leaves the program's windows that `target`'s filter leaves out out of a screen's picture,
    // where the X server says where they are (the program's windows under XWayland).
    void coverOwnWindows(std::shared_ptr<X11OwnWindows> places, const PortalSession::Stream& stream,
                         std::optional<Rect2> crop, const std::set<std::uint32_t>& excluded) {
        places_ = std::move(places);
        area_ = crop ? *crop : Rect2{0, 0, static_cast<double>(stream.width), static_cast<double>(stream.height)};
        origin_ = Point2{static_cast<double>(stream.x) + area_.x, static_cast<double>(stream.y) + area_.y};
        excluded_ = excluded;
    }

    std::shared_ptr<PixelBuffer> grabIfChanged() override {
        auto picture = session_->frameAfter(seen_);
        if (!picture || !places_) return picture;
        std::set<std::uint32_t> excluded;
        {
            std::lock_guard guard(filterLock_);
            excluded = excluded_;
        }
        // The program's windows from the desktop's coordinates into the picture's pixels: those
        // left out, and the others, which the picture keeps but which are no screen beneath.
        std::vector<Rect2> windows, kept;
        const double sx = picture->width / area_.width, sy = picture->height / area_.height;
        for (const X11WindowPlace& place : places_->places(::getpid()))
            (excluded.contains(place.window) ? windows : kept)
                .push_back(Rect2{(place.frame.x - origin_.x) * sx, (place.frame.y - origin_.y) * sy,
                                 place.frame.width * sx, place.frame.height * sy});
        // Every picture is shown to the cover, so that it knows what lies under a window that
        // comes later.
        return cover_.apply(picture, windows, WindowCover::Clock::now(), kept);
    }

    void setFilter(const ContentFilter& filter) override {
        if (filter.kind != ContentFilter::Kind::display) return;
        std::lock_guard guard(filterLock_);
        excluded_ = filter.excluded;
    }

private:
    std::shared_ptr<PortalSession> session_;
    std::uint64_t seen_ = 0;
    std::shared_ptr<X11OwnWindows> places_;  // null: other windows cannot be left out
    Rect2 area_;                             // the recorded part of the stream, in its units
    Point2 origin_;                          // its top left in the desktop's coordinates
    std::mutex filterLock_;
    std::set<std::uint32_t> excluded_;
    WindowCover cover_;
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

PortalScreen::PortalScreen(PortalOptions options)
    : session_(std::make_shared<PortalSession>(std::move(options))), ownWindows_(openX11OwnWindows()) {}
PortalScreen::~PortalScreen() = default;

void PortalScreen::prepareFor(const CaptureTarget& target) { session_->prepareFor(screenShareKindFor(target)); }

ShareableContent PortalScreen::loadShareableContent() {
    const PortalSession::Stream& stream = session_->negotiate();
    ShareableContent content;
    const bool window = stream.sourceType == portalWindowSource;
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
    // The program's own windows, where the X server knows them, so that a take leaves them out.
    if (ownWindows_)
        for (const X11WindowPlace& place : ownWindows_->places(::getpid())) {
            ShareableWindow own;
            own.windowID = place.window;
            own.pid = ::getpid();
            own.frame = place.frame;
            content.windows.push_back(own);
        }
    return content;
}

std::set<std::uint32_t> PortalScreen::ownOnScreenWindowNumbers(std::int64_t pid) {
    std::set<std::uint32_t> ids;
    if (ownWindows_)
        for (const X11WindowPlace& place : ownWindows_->places(pid)) ids.insert(place.window);
    return ids;
}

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
    auto frames = std::make_unique<PortalFrames>(session_);
    if (ownWindows_ && stream.sourceType == portalMonitorSource && target.filter.kind == ContentFilter::Kind::display)
        frames->coverOwnWindows(ownWindows_, stream, crop, target.filter.excluded);
    return frames;
}

std::unique_ptr<PointerReader> PortalScreen::pointer() { return std::make_unique<PortalPointer>(session_); }
std::unique_ptr<CursorImageReader> PortalScreen::cursorImages() { return std::make_unique<PortalCursorImages>(session_); }
bool PortalScreen::cursorEmbedded() const { return session_->cursorEmbedded(); }
std::uint64_t PortalScreen::framesReceived() const { return session_->framesReceived(); }

}  // namespace qm
