#pragma once
// What the picker bar and its menus show, computed from the settings and the lists the bar
// holds: the menus' items with their check marks, the hover texts and the hint line, and the
// window list behind the Window button. Plain values, so they are checked without a display.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/capture/capture_devices.hpp"
#include "core/capture/capture_target.hpp"
#include "core/capture/screen_share.hpp"
#include "core/settings/app_settings.hpp"

namespace qm {

// One entry of a menu. An action's `value` tells the handler what was chosen (a device or
// application identifier, a number); empty for items that need none.
struct MenuItem {
    enum class Kind { action, divider, heading };
    Kind kind = Kind::action;
    std::string title;
    std::string value;
    bool checked = false;
    bool enabled = true;
    friend bool operator==(const MenuItem&, const MenuItem&) = default;

    static MenuItem divider() { return {Kind::divider, {}, {}, false, true}; }
    static MenuItem heading(std::string title) { return {Kind::heading, std::move(title), {}, false, false}; }
    static MenuItem action(std::string title, std::string value = {}, bool checked = false) {
        return {Kind::action, std::move(title), std::move(value), checked, true};
    }
};

// A running application that can be heard: its identifier and its shown name.
struct RunningApp {
    std::string id;
    std::string name;
    friend bool operator==(const RunningApp&, const RunningApp&) = default;
};

// Whether the user has refused the program a device.
enum class AccessState { granted, denied };

// Item values that are not identifiers.
inline constexpr const char* kNoDevice = "";
inline constexpr const char* kTogglePreview = "preview";
inline constexpr const char* kOpenPrivacy = "privacy";

std::vector<MenuItem> cameraMenu(const std::vector<CaptureDeviceInfo>& cameras,
                                 const std::optional<std::string>& cameraID, bool hideCameraPreview,
                                 AccessState access);
std::vector<MenuItem> microphoneMenu(const std::vector<CaptureDeviceInfo>& mics,
                                     const std::optional<std::string>& micID, AccessState access);
// Item values: "off", "all", or an application identifier.
std::vector<MenuItem> systemAudioMenu(const SystemAudioChoice& choice, const std::vector<RunningApp>& apps);
// Item values: "countdown:N", "fps:N", "notes", "hideIcons", "showSelf", "keys", "projects", "settings".
// `desktopShares`: on Wayland, where the desktop remembers the shared screen or window, the
// menu offers to choose another.
std::vector<MenuItem> optionsMenu(const AppSettings& settings, bool desktopShares = false, bool ownWindowsKnown = false);

// The choice after toggling one application: a set that empties turns system audio off.
SystemAudioChoice toggleAudioApp(const SystemAudioChoice& choice, const std::string& appID);

std::string cameraHoverText(const std::vector<CaptureDeviceInfo>& cameras, const std::optional<std::string>& cameraID);
std::string microphoneHoverText(const std::vector<CaptureDeviceInfo>& mics, const std::optional<std::string>& micID);
std::string systemAudioHoverText(const SystemAudioChoice& choice, const std::vector<RunningApp>& apps);
std::string optionsHoverText(long long frameRate, long long countdown);

// The hint line for a mode (device mode: the chosen device's name, when it is connected).
// `desktopShare`: on Wayland, whether the desktop will restore the last choice of the mode's
// kind (a screen, a window) or ask in its own dialog; none elsewhere.
std::string pickerHint(RecordingMode mode, const std::optional<std::string>& deviceName,
                       std::optional<ShareChoice> desktopShare = std::nullopt);
// The Options menu's item that forgets the desktop's remembered choices (Wayland only).
inline constexpr const char* chooseAnotherShareTitle = "Choose another screen or window\u2026";
// What Device mode says on this system, where no phone or tablet can be recorded.
inline constexpr const char* noDevicesText =
    "Linux offers no connected phones or tablets to record: choose Display, Window or Area.";
// The hover line of the target buttons, e.g. "Record a display".
std::string targetHoverText(RecordingMode mode);

// Applications sorted by name, plain byte order, stable; the own one and nameless ones left out.
std::vector<RunningApp> sortedRunningApps(std::vector<RunningApp> apps, const std::string& ownID);

// One window of the Window button's list.
struct WindowEntry {
    std::uint32_t id = 0;
    std::string title;
    std::string app;
    std::string menuText() const { return title.empty() ? app : app + ": " + title; }
    friend bool operator==(const WindowEntry&, const WindowEntry&) = default;
};

// The windows to offer, front to back, from the capture layer's on-screen windows (bottom
// first): desktop elements and windows under 100 x 100 left out; the program's own windows
// only when it may show itself, and its recording controls never.
std::vector<WindowEntry> windowEntries(const std::vector<ShareableWindow>& bottomFirst, std::int64_t ownPID,
                                       bool showSelf, const std::set<std::uint32_t>& ownControlWindows);

}  // namespace qm
