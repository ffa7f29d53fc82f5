#include "core/capture/capture_target.hpp"

#include "core/capture/capture_error.hpp"

namespace qm {

namespace {

const ShareableDisplay& chooseDisplay(const ShareableContent& content, std::uint32_t id) {
    for (const auto& d : content.displays)
        if (d.displayID == id) return d;
    if (content.displays.empty()) throw CaptureError::targetNotFound("That display");
    return content.displays.front();
}

}  // namespace

std::uint32_t displayIDForOutputName(const std::string& name) {
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : name) {
        hash ^= c;
        hash *= 16777619u;
    }
    return hash;
}

std::set<std::uint32_t> visibleOwnWindowIDs(const ShareableContent& content, const OwnProcess& own) {
    std::set<std::uint32_t> ids;
    for (const auto& w : content.windows)
        if (w.pid == own.pid && !own.controlWindows.contains(w.windowID)) ids.insert(w.windowID);
    return ids;
}

ContentFilter makeDisplayFilter(const ShareableDisplay& display, const ShareableContent& content, bool hideDesktopIcons,
                                const std::optional<std::set<std::uint32_t>>& visibleOwnWindows, const OwnProcess& owner) {
    const std::int64_t ownPid = owner.pid;
    const std::set<std::uint32_t> visible = visibleOwnWindows.value_or(std::set<std::uint32_t>{});
    ContentFilter filter;
    filter.kind = ContentFilter::Kind::display;
    filter.displayID = display.displayID;
    filter.pointPixelScale = display.scale;
    for (const auto& w : content.windows) {
        const bool own = ownPid != 0 && w.pid == ownPid;
        if (own && !visible.contains(w.windowID)) filter.excluded.insert(w.windowID);
        if (hideDesktopIcons && w.isDesktop) filter.excluded.insert(w.windowID);
    }
    filter.excluded.insert(owner.controlWindows.begin(), owner.controlWindows.end());
    return filter;
}

ResolvedTarget resolveCaptureTarget(const ShareableContent& content, const CaptureTarget& target,
                                    bool hideDesktopIcons, bool showOwnWindows, const OwnProcess& own) {
    std::optional<std::set<std::uint32_t>> visible;
    if (showOwnWindows) visible = visibleOwnWindowIDs(content, own);
    ResolvedTarget r;
    if (const auto* d = std::get_if<CaptureTarget::Display>(&target.value)) {
        const ShareableDisplay& display = chooseDisplay(content, d->displayID);
        r.filter = makeDisplayFilter(display, content, hideDesktopIcons, visible, own);
        r.pointSize = display.frame.size();
        r.scale = r.filter.pointPixelScale;
        r.globalOrigin = display.frame.origin();
        r.kind = RecordingManifest::SourceKind::display;
        r.displayID = display.displayID;
        r.display = display;
    } else if (const auto* a = std::get_if<CaptureTarget::Area>(&target.value)) {
        const ShareableDisplay& display = chooseDisplay(content, a->displayID);
        r.filter = makeDisplayFilter(display, content, hideDesktopIcons, visible, own);
        r.pointSize = a->rect.size();
        r.scale = r.filter.pointPixelScale;
        r.globalOrigin = {display.frame.minX() + a->rect.minX(), display.frame.minY() + a->rect.minY()};
        r.sourceRect = a->rect;
        r.kind = RecordingManifest::SourceKind::area;
        r.displayID = display.displayID;
        r.display = display;
    } else if (const auto* w = std::get_if<CaptureTarget::Window>(&target.value)) {
        const ShareableWindow* window = nullptr;
        for (const auto& candidate : content.windows)
            if (candidate.windowID == w->windowID) {
                window = &candidate;
                break;
            }
        if (!window) throw CaptureError::targetNotFound("That window");
        r.filter.kind = ContentFilter::Kind::window;
        r.filter.windowID = window->windowID;
        // The window is scaled like the display it mostly lies on; on X11 that is 1.
        r.filter.pointPixelScale = 1;
        for (const auto& d : content.displays)
            if (d.frame.contains(window->frame.center())) r.filter.pointPixelScale = d.scale;
        r.pointSize = window->frame.size();
        r.globalOrigin = window->frame.origin();
        r.scale = r.filter.pointPixelScale;
        r.kind = RecordingManifest::SourceKind::window;
        r.windowID = window->windowID;
        if (!window->title.empty()) r.windowTitle = window->title;
        if (!window->appName.empty()) r.appName = window->appName;
    } else {
        throw CaptureError::noContent("Device recordings don't use screen capture.");
    }
    return r;
}

ContentFilter displayFilter(const ShareableContent& content, std::uint32_t displayID, bool hideDesktopIcons,
                            bool showOwnWindows, const OwnProcess& own) {
    for (const auto& d : content.displays) {
        if (d.displayID != displayID) continue;
        std::optional<std::set<std::uint32_t>> visible;
        if (showOwnWindows) visible = visibleOwnWindowIDs(content, own);
        return makeDisplayFilter(d, content, hideDesktopIcons, visible, own);
    }
    throw CaptureError::targetNotFound("That display");
}

}  // namespace qm
