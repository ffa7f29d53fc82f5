#pragma once
// The services of one run of the program, built here, in the shell, and handed down: the
// settings and their stores, the AI service as this computer reaches it and the capture
// environment of a take. Nothing below the shell builds these for itself.
//
// The capture and editor libraries each have types of their own under one name (a serial
// queue, a frame source), so no file includes both: this header names their types only.
#include "ai/ai_service_client.hpp"
#include "capture/take_settings.hpp"
#include "core/settings/settings_stores.hpp"

namespace qm {

struct CaptureEnvironment;
struct EditorWindowServices;
class HotkeyManager;

class AppServices {
public:
    // The run's services over this user's folders (SettingsPaths::fromEnvironment()), made on
    // first use, on the main thread.
    static AppServices& run();

    explicit AppServices(const SettingsPaths& paths) : stores_(paths) {}
    AppServices(const AppServices&) = delete;
    AppServices& operator=(const AppServices&) = delete;

    UserDefaults& defaults() { return stores_.defaults; }
    AppSettings& settings() { return stores_.settings; }
    PresetStore& presets() { return stores_.presets; }
    BrandKitStore& brandKits() { return stores_.brandKits; }

    // What a take reads and writes in the settings, and its first project.
    TakeSettings takeSettings();
    // This session's screen and the rest of a take's surroundings (CaptureEnvironment::standard);
    // in app_services_capture.cpp.
    CaptureEnvironment captureEnvironment();
    // The AI service with the address of the settings, read now; stops when the check says so.
    AIServiceEnvironment aiEnvironment(CancellationCheck isCancelled = {});
    // What an editor window and its parts are handed.
    EditorWindowServices editorWindowServices();
    // The run's global hot keys over these settings' bindings (HotkeyManager::shared(); its
    // grabber and main queue are set beforehand, where the defaults will not do).
    HotkeyManager& hotkeys();

private:
    SettingsStores stores_;
};

}  // namespace qm
