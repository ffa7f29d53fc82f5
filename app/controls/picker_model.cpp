#include "app/controls/picker_model.hpp"

#include <algorithm>

namespace qm {

namespace {

std::string nameOf(const std::vector<CaptureDeviceInfo>& devices, const std::optional<std::string>& id) {
    if (!id) return {};
    for (const auto& device : devices)
        if (device.id == *id) return device.name;
    return {};
}

void addDevices(std::vector<MenuItem>& items, const std::vector<CaptureDeviceInfo>& devices,
                const std::optional<std::string>& chosen) {
    if (devices.empty()) return;
    items.push_back(MenuItem::divider());
    for (const auto& device : devices) items.push_back(MenuItem::action(device.name, device.id, chosen == device.id));
}

}  // namespace

std::vector<MenuItem> cameraMenu(const std::vector<CaptureDeviceInfo>& cameras,
                                 const std::optional<std::string>& cameraID, bool hideCameraPreview,
                                 AccessState access) {
    std::vector<MenuItem> items{MenuItem::action("No camera", kNoDevice, !cameraID)};
    addDevices(items, cameras, cameraID);
    if (cameraID) {
        items.push_back(MenuItem::divider());
        items.push_back(MenuItem::action(hideCameraPreview ? "Show camera preview" : "Hide camera preview", kTogglePreview));
    }
    if (access == AccessState::denied) {
        items.push_back(MenuItem::divider());
        items.push_back(MenuItem::action("Camera access is off. Open Settings…", kOpenPrivacy));
    }
    return items;
}

std::vector<MenuItem> microphoneMenu(const std::vector<CaptureDeviceInfo>& mics,
                                     const std::optional<std::string>& micID, AccessState access) {
    std::vector<MenuItem> items{MenuItem::action("No microphone", kNoDevice, !micID)};
    addDevices(items, mics, micID);
    if (access == AccessState::denied) {
        items.push_back(MenuItem::divider());
        items.push_back(MenuItem::action("Microphone access is off. Open Settings…", kOpenPrivacy));
    }
    return items;
}

std::vector<MenuItem> systemAudioMenu(const SystemAudioChoice& choice, const std::vector<RunningApp>& apps) {
    using Kind = SystemAudioChoice::Kind;
    std::vector<MenuItem> items{MenuItem::action("Off", "off", choice.kind == Kind::off),
                                MenuItem::action("All apps", "all", choice.kind == Kind::allApps)};
    if (!apps.empty()) {
        items.push_back(MenuItem::divider());
        items.push_back(MenuItem::heading("Only these apps"));
        for (const auto& app : apps)
            items.push_back(MenuItem::action(app.name, app.id, choice.kind == Kind::apps && choice.apps.count(app.id) > 0));
    }
    return items;
}

std::vector<MenuItem> optionsMenu(const AppSettings& s, bool desktopShares, bool ownWindowsKnown) {
    std::vector<MenuItem> items{MenuItem::heading("Countdown")};
    for (const auto& [title, seconds] : std::vector<std::pair<const char*, int>>{
             {"No countdown", 0}, {"3 seconds", 3}, {"5 seconds", 5}, {"10 seconds", 10}})
        items.push_back(MenuItem::action(title, "countdown:" + std::to_string(seconds), s.countdown() == seconds));
    items.push_back(MenuItem::heading("Frame rate"));
    for (int fps : {30, 60})
        items.push_back(MenuItem::action(std::to_string(fps) + " fps", "fps:" + std::to_string(fps), s.frameRate() == fps));
    items.push_back(MenuItem::divider());
    items.push_back(MenuItem::action("Speaker notes", "notes"));
    items.push_back(MenuItem::action("Hide desktop icons", "hideIcons", s.hideDesktopIcons()));
    // The desktop's screen sharing shows every window, the program's own too, unless they run
    // under XWayland, where the program knows their places: no choice to offer otherwise.
    if (!desktopShares || ownWindowsKnown)
        items.push_back(MenuItem::action("Show Quillmere in recordings", "showSelf", s.showSelfInRecordings()));
    items.push_back(MenuItem::action("Capture keystrokes", "keys", s.captureKeystrokes()));
    items.push_back(MenuItem::divider());
    if (desktopShares) items.push_back(MenuItem::action(chooseAnotherShareTitle, "chooseShare"));
    items.push_back(MenuItem::action("Previous projects…", "projects"));
    items.push_back(MenuItem::action("Settings…", "settings"));
    return items;
}

SystemAudioChoice toggleAudioApp(const SystemAudioChoice& choice, const std::string& appID) {
    std::set<std::string> apps = choice.kind == SystemAudioChoice::Kind::apps ? choice.apps : std::set<std::string>{};
    if (!apps.erase(appID)) apps.insert(appID);
    return apps.empty() ? SystemAudioChoice::off() : SystemAudioChoice::ofApps(std::move(apps));
}

std::string cameraHoverText(const std::vector<CaptureDeviceInfo>& cameras, const std::optional<std::string>& id) {
    const std::string name = nameOf(cameras, id);
    return name.empty() ? "No camera" : "Camera: " + name;
}

std::string microphoneHoverText(const std::vector<CaptureDeviceInfo>& mics, const std::optional<std::string>& id) {
    const std::string name = nameOf(mics, id);
    return name.empty() ? "No microphone" : "Microphone: " + name;
}

std::string systemAudioHoverText(const SystemAudioChoice& choice, const std::vector<RunningApp>& apps) {
    switch (choice.kind) {
    case SystemAudioChoice::Kind::off: return "No system audio";
    case SystemAudioChoice::Kind::allApps: return "System audio from all apps";
    case SystemAudioChoice::Kind::apps: break;
    }
    if (choice.apps.size() == 1) {
        for (const auto& app : apps)
            if (choice.apps.count(app.id)) return "System audio from " + app.name;
        return "System audio from 1 app";
    }
    return "System audio from " + std::to_string(choice.apps.size()) + " apps";
}

std::string optionsHoverText(long long frameRate, long long countdown) {
    return std::to_string(frameRate) + " fps, " +
           (countdown != 0 ? std::to_string(countdown) + " s countdown" : std::string("no countdown"));
}

std::string pickerHint(RecordingMode mode, const std::optional<std::string>& deviceName,
                       std::optional<ShareChoice> desktopShare) {
    if (desktopShare && mode != RecordingMode::device) {
        const bool restores = *desktopShare == ShareChoice::restoresLast;
        switch (mode) {
        case RecordingMode::display:
            return restores ? "Press Record to share the screen you chose last time, or choose another in Options"
                            : "Press Record; the desktop will ask which screen to share";
        case RecordingMode::window:
            return restores ? "Click the screen to record the window you chose last time, or choose another in Options"
                            : "Click the screen; the desktop's own dialog will ask which window to record";
        case RecordingMode::area:
            return restores ? "Drag an area on screen, then press Record; it is cut from the screen you chose last time"
                            : "Drag an area on screen, then press Record; the desktop will ask which screen to share";
        case RecordingMode::device: break;
        }
    }
    switch (mode) {
    case RecordingMode::display: return "Click the display you want, or press Record";
    case RecordingMode::window: return "Click a window to record it. Right-click Window for a list";
    case RecordingMode::area: return "Drag an area on screen, then press Record";
    case RecordingMode::device: break;
    }
    if (!deviceName) return noDevicesText;
    return *deviceName + " is ready. Press Record";
}

std::string targetHoverText(RecordingMode mode) {
    switch (mode) {
    case RecordingMode::display: return "Record a display";
    case RecordingMode::window: return "Record a window";
    case RecordingMode::area: return "Record a area";
    case RecordingMode::device: break;
    }
    return "Record an iPhone or iPad";
}

std::vector<RunningApp> sortedRunningApps(std::vector<RunningApp> apps, const std::string& ownID) {
    std::vector<RunningApp> kept;
    for (auto& app : apps) {
        if (app.id.empty() || app.id == ownID) continue;
        if (app.name.empty()) app.name = app.id;
        kept.push_back(std::move(app));
    }
    std::stable_sort(kept.begin(), kept.end(), [](const RunningApp& a, const RunningApp& b) { return a.name < b.name; });
    return kept;
}

std::vector<WindowEntry> windowEntries(const std::vector<ShareableWindow>& bottomFirst, std::int64_t ownPID,
                                       bool showSelf, const std::set<std::uint32_t>& ownControlWindows) {
    std::vector<WindowEntry> entries;
    for (auto it = bottomFirst.rbegin(); it != bottomFirst.rend(); ++it) {
        const ShareableWindow& w = *it;
        if (w.isDesktop) continue;
        if (ownPID != 0 && w.pid == ownPID && (!showSelf || ownControlWindows.count(w.windowID))) continue;
        if (ownControlWindows.count(w.windowID)) continue;
        if (w.frame.width < 100 || w.frame.height < 100) continue;
        entries.push_back({w.windowID, w.title, w.appName.empty() ? std::string("Window") : w.appName});
    }
    return entries;
}

}  // namespace qm
