#pragma once
// The application's preferences: 27 settings read when the store is created and read again
// after every write of their key to the user defaults, by a setter here or by anyone writing
// the key straight into the store, plus the hot-key bindings and the look for new
// recordings, which are read from the user defaults each time they are asked for.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/json_coding.hpp"
#include "core/model/look_settings.hpp"
#include "core/settings/hotkey.hpp"
#include "core/settings/settings_paths.hpp"

namespace qm {

class PresetStore;
class UserDefaults;

enum class RecordingMode { display, window, area, device };

template <>
struct EnumStrings<RecordingMode> {
    static constexpr std::array<std::pair<RecordingMode, std::string_view>, 4> names{{
        {RecordingMode::display, "display"},
        {RecordingMode::window, "window"},
        {RecordingMode::area, "area"},
        {RecordingMode::device, "device"},
    }};
};

// Which system audio a recording captures: the audio of chosen applications (by identifier),
// none, or that of all applications.
struct SystemAudioChoice {
    enum class Kind { apps, off, allApps };

    Kind kind = Kind::off;
    std::set<std::string> apps;  // used only when kind is apps

    static SystemAudioChoice off() { return {}; }
    static SystemAudioChoice allApps() { return {Kind::allApps, {}}; }
    static SystemAudioChoice ofApps(std::set<std::string> identifiers) { return {Kind::apps, std::move(identifiers)}; }

    friend bool operator==(const SystemAudioChoice& a, const SystemAudioChoice& b) {
        return a.kind == b.kind && (a.kind != Kind::apps || a.apps == b.apps);
    }
};

class AppSettings {
public:
    // Reads every setting from `defaults`; `paths` gives the default projects folder.
    AppSettings(UserDefaults& defaults, const SettingsPaths& paths);
    ~AppSettings();
    AppSettings(const AppSettings&) = delete;
    AppSettings& operator=(const AppSettings&) = delete;

    // Observers hear of every change before the new value is stored, with the changed key.
    using Observer = std::function<void(std::string_view key)>;
    int addObserver(Observer observer);
    void removeObserver(int token);

    UserDefaults& defaults() const { return d_; }

    // ---- The 27 settings, in their stored order -------------------------------------------
    const std::string& projectsFolderPath() const { return projectsFolderPath_; }
    bool hideDockIcon() const { return hideDockIcon_; }
    bool showPickerAtLaunch() const { return showPickerAtLaunch_; }
    bool createZooms() const { return createZooms_; }
    long long countdown() const { return countdown_; }
    long long frameRate() const { return frameRate_; }
    bool useHEVC() const { return useHEVC_; }
    bool hideDesktopIcons() const { return hideDesktopIcons_; }
    bool showSelfInRecordings() const { return showSelfInRecordings_; }
    bool captureKeystrokes() const { return captureKeystrokes_; }
    bool logOnlyShortcuts() const { return logOnlyShortcuts_; }
    bool captureClickedElements() const { return captureClickedElements_; }
    bool useLastProjectSettings() const { return useLastProjectSettings_; }
    double defaultZoomLevel() const { return defaultZoomLevel_; }
    bool previewPerformanceMode() const { return previewPerformanceMode_; }
    bool powerSaving() const { return powerSaving_; }
    const std::optional<std::string>& defaultPresetID() const { return defaultPresetID_; }
    RecordingMode mode() const { return mode_; }
    const std::optional<std::string>& cameraID() const { return cameraID_; }
    const std::optional<std::string>& micID() const { return micID_; }
    bool hideCameraPreview() const { return hideCameraPreview_; }
    const SystemAudioChoice& systemAudio() const { return systemAudio_; }
    const std::string& speakerNotes() const { return speakerNotes_; }
    double prompterSpeed() const { return prompterSpeed_; }
    double prompterOpacity() const { return prompterOpacity_; }
    double prompterFontSize() const { return prompterFontSize_; }
    bool onboardingDone() const { return onboardingDone_; }

    // Every assignment writes the value to the store, even when it is the one already held;
    // the observers hear of it before it is stored, and the value here follows the store.
    void setProjectsFolderPath(std::string value);
    void setHideDockIcon(bool value);
    void setShowPickerAtLaunch(bool value);
    void setCreateZooms(bool value);
    void setCountdown(long long value);
    void setFrameRate(long long value);
    void setUseHEVC(bool value);
    void setHideDesktopIcons(bool value);
    void setShowSelfInRecordings(bool value);
    void setCaptureKeystrokes(bool value);
    void setLogOnlyShortcuts(bool value);
    void setCaptureClickedElements(bool value);
    void setUseLastProjectSettings(bool value);
    void setDefaultZoomLevel(double value);
    void setPreviewPerformanceMode(bool value);
    void setPowerSaving(bool value);
    void setDefaultPresetID(std::optional<std::string> value);
    void setMode(RecordingMode value);
    void setCameraID(std::optional<std::string> value);
    void setMicID(std::optional<std::string> value);
    void setHideCameraPreview(bool value);
    void setSystemAudio(SystemAudioChoice value);
    void setSpeakerNotes(std::string value);
    void setPrompterSpeed(double value);
    void setPrompterOpacity(double value);
    void setPrompterFontSize(double value);
    void setOnboardingDone(bool value);

    // ---- Hot-key bindings ------------------------------------------------------------------
    // The action's current binding, read from the user defaults on every call.
    std::optional<KeyCombo> hotkeyFor(HotkeyAction action) const;
    // Stores a binding; none clears it (the default does not come back). Registers nothing.
    void setHotkey(std::optional<KeyCombo> combo, HotkeyAction action);

    // ---- The look of new recordings ---------------------------------------------------------
    // The default preset's look when there is one in `presets`, else the last or default look
    // with the crop reset to the whole recording and the zoom level of these settings. No
    // store: the last or default look.
    LookSettings lookForNewRecording(const PresetStore* presets) const;
    LookSettings lookForNewRecording(const PresetStore& presets) const { return lookForNewRecording(&presets); }
    // Remembers a look as the last used one ("lastLook").
    void saveLastLook(const LookSettings& look);

private:
    struct Reader;
    static const std::vector<Reader>& readers();
    static const Reader* readerFor(std::string_view key);
    void announce(std::string_view key);
    LookSettings lastOrDefaultLook() const;
    void store(std::string_view key, Json value);
    void storeOptionalText(std::string_view key, const std::optional<std::string>& value);

    UserDefaults& d_;
    std::filesystem::path defaultProjectsFolder_;
    int storeObserver_ = 0;
    std::map<int, Observer> observers_;
    int nextObserver_ = 1;

    std::string projectsFolderPath_;
    bool hideDockIcon_ = false;
    bool showPickerAtLaunch_ = true;
    bool createZooms_ = true;
    long long countdown_ = 3;
    long long frameRate_ = 60;
    bool useHEVC_ = false;
    bool hideDesktopIcons_ = false;
    bool showSelfInRecordings_ = false;
    bool captureKeystrokes_ = true;
    bool logOnlyShortcuts_ = false;
    bool captureClickedElements_ = true;
    bool useLastProjectSettings_ = true;
    double defaultZoomLevel_ = 2.0;
    bool previewPerformanceMode_ = false;
    bool powerSaving_ = false;
    std::optional<std::string> defaultPresetID_;
    RecordingMode mode_ = RecordingMode::display;
    std::optional<std::string> cameraID_;
    std::optional<std::string> micID_;
    bool hideCameraPreview_ = false;
    SystemAudioChoice systemAudio_;
    std::string speakerNotes_;
    double prompterSpeed_ = 30.0;
    double prompterOpacity_ = 0.9;
    double prompterFontSize_ = 28.0;
    bool onboardingDone_ = false;
};

}  // namespace qm
