#include "platform/capture/portal_screen.hpp"

#include "platform/capture/portal_session.hpp"

namespace qm {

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

}  // namespace qm
