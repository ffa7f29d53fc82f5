// The picker bar's menus, hover texts, hints and window list.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/controls/picker_model.hpp"
#include "../shell/shell_fakes.hpp"

namespace qm {
namespace {

// A menu as lines: "-" for a divider, "# Title" for a heading, "[x] Title" when checked.
std::vector<std::string> lines(const std::vector<MenuItem>& items) {
    std::vector<std::string> out;
    for (const MenuItem& item : items) {
        switch (item.kind) {
        case MenuItem::Kind::divider: out.push_back("-"); break;
        case MenuItem::Kind::heading: out.push_back("# " + item.title); break;
        case MenuItem::Kind::action: out.push_back((item.checked ? "[x] " : "") + item.title); break;
        }
    }
    return out;
}

using Lines = std::vector<std::string>;
const std::vector<CaptureDeviceInfo> kCameras{{"cam-a", "Desk Camera"}, {"cam-b", "USB Camera"}};
const std::vector<CaptureDeviceInfo> kMics{{"mic-a", "Built-in Audio"}};

TEST(PickerMenus, CameraMenuFollowsDevicesChoiceAndAccess) {
    // The current choice is marked, "No camera" included.
    EXPECT_EQ(lines(cameraMenu({}, std::nullopt, false, AccessState::granted)), (Lines{"[x] No camera"}));
    EXPECT_EQ(lines(cameraMenu({}, std::nullopt, false, AccessState::denied)),
              (Lines{"[x] No camera", "-", "Camera access is off. Open Settings…"}));
    EXPECT_EQ(lines(cameraMenu(kCameras, std::nullopt, false, AccessState::granted)),
              (Lines{"[x] No camera", "-", "Desk Camera", "USB Camera"}));
    EXPECT_EQ(lines(cameraMenu(kCameras, "cam-b", false, AccessState::granted)),
              (Lines{"No camera", "-", "Desk Camera", "[x] USB Camera", "-", "Hide camera preview"}));
    EXPECT_EQ(lines(cameraMenu(kCameras, "cam-b", true, AccessState::granted)).back(), "Show camera preview");
    // A chosen camera that is gone: no mark on any device, the preview item stays.
    EXPECT_EQ(lines(cameraMenu(kCameras, "gone", false, AccessState::granted)),
              (Lines{"No camera", "-", "Desk Camera", "USB Camera", "-", "Hide camera preview"}));
}

TEST(PickerMenus, MicrophoneMenuHasNoPreviewItem) {
    EXPECT_EQ(lines(microphoneMenu({}, std::nullopt, AccessState::granted)), (Lines{"[x] No microphone"}));
    EXPECT_EQ(lines(microphoneMenu(kMics, "mic-a", AccessState::denied)),
              (Lines{"No microphone", "-", "[x] Built-in Audio", "-", "Microphone access is off. Open Settings…"}));
}

TEST(PickerMenus, SystemAudioMenuAndItsToggles) {
    const std::vector<RunningApp> apps{{"firefox", "Firefox"}, {"vlc", "VLC"}};
    EXPECT_EQ(lines(systemAudioMenu(SystemAudioChoice::off(), {})), (Lines{"[x] Off", "All apps"}));
    EXPECT_EQ(lines(systemAudioMenu(SystemAudioChoice::allApps(), apps)),
              (Lines{"Off", "[x] All apps", "-", "# Only these apps", "Firefox", "VLC"}));
    // Choosing an app while all apps are heard keeps that app alone; choosing it again: off.
    SystemAudioChoice choice = toggleAudioApp(SystemAudioChoice::allApps(), "vlc");
    EXPECT_EQ(lines(systemAudioMenu(choice, apps)), (Lines{"Off", "All apps", "-", "# Only these apps", "Firefox", "[x] VLC"}));
    choice = toggleAudioApp(choice, "vlc");
    EXPECT_EQ(choice, SystemAudioChoice::off());
    EXPECT_EQ(toggleAudioApp(SystemAudioChoice::ofApps({"a"}), "b"), SystemAudioChoice::ofApps({"a", "b"}));
}

TEST(PickerMenus, HoverTexts) {
    const std::vector<RunningApp> apps{{"firefox", "Firefox"}};
    EXPECT_EQ(cameraHoverText(kCameras, "cam-a"), "Camera: Desk Camera");
    EXPECT_EQ(cameraHoverText(kCameras, "gone"), "No camera");
    EXPECT_EQ(cameraHoverText(kCameras, std::nullopt), "No camera");
    EXPECT_EQ(microphoneHoverText(kMics, "mic-a"), "Microphone: Built-in Audio");
    EXPECT_EQ(microphoneHoverText(kMics, std::nullopt), "No microphone");
    EXPECT_EQ(systemAudioHoverText(SystemAudioChoice::off(), apps), "No system audio");
    EXPECT_EQ(systemAudioHoverText(SystemAudioChoice::allApps(), apps), "System audio from all apps");
    EXPECT_EQ(systemAudioHoverText(SystemAudioChoice::ofApps({"firefox"}), apps), "System audio from Firefox");
    EXPECT_EQ(systemAudioHoverText(SystemAudioChoice::ofApps({"gone"}), apps), "System audio from 1 app");
    EXPECT_EQ(systemAudioHoverText(SystemAudioChoice::ofApps({"a", "b"}), apps), "System audio from 2 apps");
    EXPECT_EQ(optionsHoverText(60, 3), "60 fps, 3 s countdown");
    EXPECT_EQ(optionsHoverText(30, 0), "30 fps, no countdown");
    EXPECT_EQ(targetHoverText(RecordingMode::area), "Record a area");
    EXPECT_EQ(targetHoverText(RecordingMode::device), "Record an iPhone or iPad");
}

TEST(PickerMenus, HintsByMode) {
    EXPECT_EQ(pickerHint(RecordingMode::display, std::nullopt), "Click the display you want, or press Record");
    EXPECT_EQ(pickerHint(RecordingMode::window, std::nullopt), "Click a window to record it. Right-click Window for a list");
    EXPECT_EQ(pickerHint(RecordingMode::area, std::nullopt), "Drag an area on screen, then press Record");
    EXPECT_EQ(pickerHint(RecordingMode::device, std::nullopt),
              "Linux offers no connected phones or tablets to record: choose Display, Window or Area.");
    // On Wayland the desktop's dialog chooses what is shared, or restores the last choice of
    // the mode's kind; the hint says which.
    struct Case {
        RecordingMode mode;
        ShareChoice choice;
        const char* hint;
    };
    const Case cases[] = {
        {RecordingMode::display, ShareChoice::asks, "Press Record; the desktop will ask which screen to share"},
        {RecordingMode::display, ShareChoice::restoresLast,
         "Press Record to share the screen you chose last time, or choose another in Options"},
        {RecordingMode::window, ShareChoice::asks,
         "Click the screen; the desktop's own dialog will ask which window to record"},
        {RecordingMode::window, ShareChoice::restoresLast,
         "Click the screen to record the window you chose last time, or choose another in Options"},
        {RecordingMode::area, ShareChoice::asks,
         "Drag an area on screen, then press Record; the desktop will ask which screen to share"},
        {RecordingMode::area, ShareChoice::restoresLast,
         "Drag an area on screen, then press Record; it is cut from the screen you chose last time"},
    };
    for (const Case& c : cases) EXPECT_EQ(pickerHint(c.mode, std::nullopt, c.choice), c.hint);
}

class OptionsMenuTest : public test::CoordinatorFixture {};

TEST_F(OptionsMenuTest, MarksTheStoredChoices) {
    settings->setCountdown(0);
    settings->setFrameRate(60);
    settings->setCaptureKeystrokes(true);
    EXPECT_EQ(lines(optionsMenu(*settings)),
              (Lines{"# Countdown", "[x] No countdown", "3 seconds", "5 seconds", "10 seconds", "# Frame rate", "30 fps",
                     "[x] 60 fps", "-", "Speaker notes", "Hide desktop icons", "Show Quillmere in recordings",
                     "[x] Capture keystrokes", "-", "Previous projects…", "Settings…"}));
}

TEST_F(OptionsMenuTest, OnWaylandOffersToChooseAnotherScreenOrWindow) {
    const Lines items = lines(optionsMenu(*settings, true));
    const auto choose = std::find(items.begin(), items.end(), "Choose another screen or window\u2026");
    ASSERT_NE(choose, items.end());
    EXPECT_EQ(*(choose + 1), "Previous projects…");
    EXPECT_EQ(std::find(items.begin(), items.end(), "Show Quillmere in recordings"), items.end());
    const Lines x11 = lines(optionsMenu(*settings, false));
    EXPECT_EQ(std::find(x11.begin(), x11.end(), *choose), x11.end());
    // Under XWayland the program keeps its windows out as on X11: the choice is back.
    const Lines xwayland = lines(optionsMenu(*settings, true, true));
    EXPECT_NE(std::find(xwayland.begin(), xwayland.end(), "Show Quillmere in recordings"), xwayland.end());
    EXPECT_NE(std::find(xwayland.begin(), xwayland.end(), *choose), xwayland.end());
}

TEST(RunningApps, SortedByPlainComparisonWithoutTheOwnApp) {
    const auto sorted = sortedRunningApps({{"zoom", "Zoom"}, {"beta", "beta"}, {"quillmere", "Quillmere"},
                                           {"a", ""}, {"", "No id"}, {"b2", "Zoom"}},
                                          "quillmere");
    std::vector<std::string> names;
    for (const auto& app : sorted) names.push_back(app.name + "/" + app.id);
    EXPECT_EQ(names, (Lines{"Zoom/zoom", "Zoom/b2", "a/a", "beta/beta"}));
}

TEST(WindowList, KeepsOrdinaryWindowsFrontToBack) {
    const auto window = [](std::uint32_t id, double w, double h, std::int64_t pid, std::string app, std::string title) {
        ShareableWindow s;
        s.windowID = id;
        s.frame = {0, 0, w, h};
        s.pid = pid;
        s.appName = std::move(app);
        s.title = std::move(title);
        return s;
    };
    ShareableWindow desktop = window(1, 1920, 1080, 5, "desktop", "");
    desktop.isDesktop = true;
    const std::vector<ShareableWindow> bottomFirst{
        desktop,
        window(2, 100, 100, 5, "Terminal", "bash"),  // exactly 100 x 100: kept
        window(3, 99, 400, 5, "Tiny", "narrow"),      // 99 wide: dropped
        window(4, 400, 99, 5, "Tiny", "short"),
        window(5, 800, 600, 42, "Quillmere", "Editor"),  // own editor window
        window(6, 900, 90, 42, "Quillmere", "Picker"),   // own control window
        window(7, 500, 400, 6, "", ""),                   // no owner name
    };
    const auto texts = [](const std::vector<WindowEntry>& entries) {
        Lines out;
        for (const auto& e : entries) out.push_back(std::to_string(e.id) + " " + e.menuText());
        return out;
    };
    EXPECT_EQ(texts(windowEntries(bottomFirst, 42, false, {6})), (Lines{"7 Window", "2 Terminal: bash"}));
    EXPECT_EQ(texts(windowEntries(bottomFirst, 42, true, {6})),
              (Lines{"7 Window", "5 Quillmere: Editor", "2 Terminal: bash"}));
}

}  // namespace
}  // namespace qm
