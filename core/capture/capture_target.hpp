#pragma once
// Turning a capture target into what the screen stream records: the content filter, the
// size, scale and global position of the picture, the area to crop, and the names for the
// manifest. Also the rules for which windows a display recording shows: desktop icons can
// be hidden, and the application's own windows stay out unless the user asks to show them;
// its recording controls always stay out.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/capture/capture_request.hpp"
#include "core/model/geometry.hpp"
#include "core/package/recording_manifest.hpp"

namespace qm {

// Coordinates are in points of the global screen space (origin top-left of the first
// display, y downwards). On X11 a point is a pixel.
struct ShareableDisplay {
    std::uint32_t displayID = 0;
    std::string name;  // the output's name ("DP-1")
    Rect2 frame;
    double scale = 1;  // pixels per point

    friend bool operator==(const ShareableDisplay&, const ShareableDisplay&) = default;
};

struct ShareableWindow {
    std::uint32_t windowID = 0;
    std::string title;
    std::string appName;    // the owner's name (its WM_CLASS class, else its program name)
    std::string appID;      // the owner's program name, used to match application sound
    std::int64_t pid = 0;   // the owner's process id, 0 when unknown
    Rect2 frame;
    bool isDesktop = false; // a desktop-icon window (_NET_WM_WINDOW_TYPE_DESKTOP)

    friend bool operator==(const ShareableWindow&, const ShareableWindow&) = default;
};

struct ShareableContent {
    std::vector<ShareableDisplay> displays;
    std::vector<ShareableWindow> windows;  // on-screen windows, bottom of the stack first
};

// What the screen stream shows.
struct ContentFilter {
    enum class Kind { display, window };
    Kind kind = Kind::display;
    std::uint32_t displayID = 0;        // display filters
    std::uint32_t windowID = 0;         // single-window filters
    std::set<std::uint32_t> excluded;   // windows left out of a display filter
    double pointPixelScale = 1;

    friend bool operator==(const ContentFilter&, const ContentFilter&) = default;
};

struct ResolvedTarget {
    ContentFilter filter;
    Size2 pointSize;
    double scale = 1;
    Point2 globalOrigin;
    std::optional<Rect2> sourceRect;  // the area, relative to its display
    RecordingManifest::SourceKind kind = RecordingManifest::SourceKind::display;
    std::optional<std::uint32_t> displayID;
    std::optional<std::uint32_t> windowID;
    std::optional<std::string> windowTitle;
    std::optional<std::string> appName;
    std::optional<ShareableDisplay> display;

    friend bool operator==(const ResolvedTarget&, const ResolvedTarget&) = default;
};

// Who "own" is: this process and the windows of its recording controls.
struct OwnProcess {
    std::int64_t pid = 0;
    std::set<std::uint32_t> controlWindows;
};

// Resolves a target against the content. Throws CaptureError: targetNotFound "That window",
// "That display" (no display at all), noContent for device targets.
ResolvedTarget resolveCaptureTarget(const ShareableContent& content, const CaptureTarget& target,
                                    bool hideDesktopIcons, bool showOwnWindows, const OwnProcess& own);

// A display filter; `visibleOwnWindows` are own windows that stay in the picture. The
// recording controls are always left out, also those the window list does not hold (the
// tray icon inside a panel).
ContentFilter makeDisplayFilter(const ShareableDisplay& display, const ShareableContent& content, bool hideDesktopIcons,
                                const std::optional<std::set<std::uint32_t>>& visibleOwnWindows, const OwnProcess& own);

// A fresh filter for a display while recording (no fallback to another display).
// Throws CaptureError targetNotFound "That display".
ContentFilter displayFilter(const ShareableContent& content, std::uint32_t displayID, bool hideDesktopIcons,
                            bool showOwnWindows, const OwnProcess& own);

// The own windows within the content that are not recording controls.
std::set<std::uint32_t> visibleOwnWindowIDs(const ShareableContent& content, const OwnProcess& own);

// A stable display identifier from an output's name (32-bit FNV-1a), so the same output has
// the same number in every run and everywhere the program shows it.
std::uint32_t displayIDForOutputName(const std::string& name);

}  // namespace qm
