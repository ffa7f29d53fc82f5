#include "core/settings/app_settings.hpp"

#include "core/model/log.hpp"
#include "core/settings/settings_paths.hpp"
#include "core/settings/user_defaults.hpp"

namespace qm {
namespace {

bool holdsValue(const UserDefaults& d, std::string_view key) {
    const Json* v = d.value(key);
    return v != nullptr && !v->is_null();
}

bool readBool(const UserDefaults& d, std::string_view key, bool fallback) {
    return holdsValue(d, key) ? d.boolean(key) : fallback;
}
long long readInteger(const UserDefaults& d, std::string_view key, long long fallback) {
    return holdsValue(d, key) ? d.integer(key) : fallback;
}
double readDouble(const UserDefaults& d, std::string_view key, double fallback) {
    return holdsValue(d, key) ? d.number(key) : fallback;
}

SystemAudioChoice readSystemAudio(const UserDefaults& d) {
    const Json* v = d.value("systemAudio");
    if (v == nullptr) return SystemAudioChoice::off();
    if (v->is_array()) {
        std::set<std::string> apps;
        for (const Json& element : *v) {
            if (!element.is_string()) return SystemAudioChoice::off();
            apps.insert(element.get<std::string>());
        }
        return SystemAudioChoice::ofApps(std::move(apps));
    }
    if (v->is_string() && v->get_ref<const std::string&>() == "all") return SystemAudioChoice::allApps();
    return SystemAudioChoice::off();
}

Json storedForm(const SystemAudioChoice& choice) {
    switch (choice.kind) {
        case SystemAudioChoice::Kind::off: return "off";
        case SystemAudioChoice::Kind::allApps: return "all";
        case SystemAudioChoice::Kind::apps: {
            Json identifiers = Json::array();
            for (const auto& id : choice.apps) identifiers.push_back(id);
            return identifiers;
        }
    }
    return "off";
}

// A stored projects folder as an absolute path: a relative one (hand-edited, or from an older
// file) would otherwise land wherever the program happens to be started, so it is taken
// from the home folder; "~/" means the home folder too; an empty one is the default.
std::string absoluteProjectsFolder(std::string stored, const std::filesystem::path& fallback) {
    if (stored.empty()) return fallback.string();
    if (stored == "~") return homeFolder().string();
    if (stored.rfind("~/", 0) == 0) return (homeFolder() / stored.substr(2)).lexically_normal().string();
    const std::filesystem::path path(stored);
    if (path.is_relative()) return (homeFolder() / path).lexically_normal().string();
    return stored;
}

}  // namespace

AppSettings::AppSettings(UserDefaults& defaults, const SettingsPaths& paths) : d_(defaults) {
    const auto& d = d_;
    projectsFolderPath_ = absoluteProjectsFolder(d.text("projectsFolder").value_or(""), paths.defaultProjectsFolder());
    hideDockIcon_ = readBool(d, "hideDockIcon", false);
    showPickerAtLaunch_ = readBool(d, "showPickerAtLaunch", true);
    createZooms_ = readBool(d, "createZooms", true);
    countdown_ = readInteger(d, "countdown", 3);
    frameRate_ = readInteger(d, "frameRate", 60);
    useHEVC_ = readBool(d, "useHEVC", false);
    hideDesktopIcons_ = readBool(d, "hideDesktopIcons", false);
    showSelfInRecordings_ = readBool(d, "showSelfInRecordings", false);
    captureKeystrokes_ = readBool(d, "captureKeystrokes", true);
    logOnlyShortcuts_ = readBool(d, "logOnlyShortcuts", false);
    captureClickedElements_ = readBool(d, "captureClickedElements", true);
    useLastProjectSettings_ = readBool(d, "useLastProjectSettings", true);
    defaultZoomLevel_ = readDouble(d, "defaultZoomLevel", 2.0);
    previewPerformanceMode_ = readBool(d, "previewPerformanceMode", false);
    powerSaving_ = readBool(d, "powerSaving", false);
    defaultPresetID_ = d.text("defaultPresetID");
    mode_ = fromString<RecordingMode>(d.text("mode").value_or("")).value_or(RecordingMode::display);
    cameraID_ = d.text("cameraID");
    micID_ = d.text("micID");
    hideCameraPreview_ = readBool(d, "hideCameraPreview", false);
    systemAudio_ = readSystemAudio(d);
    speakerNotes_ = d.text("speakerNotes").value_or("");
    prompterSpeed_ = readDouble(d, "prompterSpeed", 30.0);
    prompterOpacity_ = readDouble(d, "prompterOpacity", 0.9);
    prompterFontSize_ = readDouble(d, "prompterFontSize", 28.0);
    onboardingDone_ = readBool(d, "onboardingDone", false);
}

AppSettings& AppSettings::shared() {
    static AppSettings settings(UserDefaults::standard(), SettingsPaths::fromEnvironment());
    return settings;
}

int AppSettings::addObserver(Observer observer) {
    const int token = nextObserver_++;
    observers_.emplace(token, std::move(observer));
    return token;
}

void AppSettings::removeObserver(int token) { observers_.erase(token); }

void AppSettings::announce(std::string_view key) {
    // A copy, so an observer may remove itself or others while being told.
    const auto observers = observers_;
    for (const auto& [token, observer] : observers) observer(key);
}

template <class T>
void AppSettings::assign(T& field, T value, std::string_view key, const Json& stored) {
    announce(key);
    field = std::move(value);
    d_.set(key, stored);
}

void AppSettings::assignOptionalText(std::optional<std::string>& field, std::optional<std::string> value,
                                     std::string_view key) {
    announce(key);
    field = std::move(value);
    if (field)
        d_.set(key, *field);
    else
        d_.remove(key);
}

void AppSettings::setProjectsFolderPath(std::string v) {
    if (!v.empty()) v = absoluteProjectsFolder(std::move(v), {});
    Json j = v;
    assign(projectsFolderPath_, std::move(v), "projectsFolder", j);
}
void AppSettings::setHideDockIcon(bool v) { assign(hideDockIcon_, v, "hideDockIcon", v); }
void AppSettings::setShowPickerAtLaunch(bool v) { assign(showPickerAtLaunch_, v, "showPickerAtLaunch", v); }
void AppSettings::setCreateZooms(bool v) { assign(createZooms_, v, "createZooms", v); }
void AppSettings::setCountdown(long long v) { assign(countdown_, v, "countdown", v); }
void AppSettings::setFrameRate(long long v) { assign(frameRate_, v, "frameRate", v); }
void AppSettings::setUseHEVC(bool v) { assign(useHEVC_, v, "useHEVC", v); }
void AppSettings::setHideDesktopIcons(bool v) { assign(hideDesktopIcons_, v, "hideDesktopIcons", v); }
void AppSettings::setShowSelfInRecordings(bool v) { assign(showSelfInRecordings_, v, "showSelfInRecordings", v); }
void AppSettings::setCaptureKeystrokes(bool v) { assign(captureKeystrokes_, v, "captureKeystrokes", v); }
void AppSettings::setLogOnlyShortcuts(bool v) { assign(logOnlyShortcuts_, v, "logOnlyShortcuts", v); }
void AppSettings::setCaptureClickedElements(bool v) { assign(captureClickedElements_, v, "captureClickedElements", v); }
void AppSettings::setUseLastProjectSettings(bool v) { assign(useLastProjectSettings_, v, "useLastProjectSettings", v); }
void AppSettings::setDefaultZoomLevel(double v) { assign(defaultZoomLevel_, v, "defaultZoomLevel", v); }
void AppSettings::setPreviewPerformanceMode(bool v) { assign(previewPerformanceMode_, v, "previewPerformanceMode", v); }
void AppSettings::setPowerSaving(bool v) { assign(powerSaving_, v, "powerSaving", v); }
void AppSettings::setDefaultPresetID(std::optional<std::string> v) { assignOptionalText(defaultPresetID_, std::move(v), "defaultPresetID"); }
void AppSettings::setMode(RecordingMode v) { assign(mode_, v, "mode", std::string(toString(v))); }
void AppSettings::setCameraID(std::optional<std::string> v) { assignOptionalText(cameraID_, std::move(v), "cameraID"); }
void AppSettings::setMicID(std::optional<std::string> v) { assignOptionalText(micID_, std::move(v), "micID"); }
void AppSettings::setHideCameraPreview(bool v) { assign(hideCameraPreview_, v, "hideCameraPreview", v); }
void AppSettings::setSystemAudio(SystemAudioChoice v) { Json j = storedForm(v); assign(systemAudio_, std::move(v), "systemAudio", j); }
void AppSettings::setSpeakerNotes(std::string v) { Json j = v; assign(speakerNotes_, std::move(v), "speakerNotes", j); }
void AppSettings::setPrompterSpeed(double v) { assign(prompterSpeed_, v, "prompterSpeed", v); }
void AppSettings::setPrompterOpacity(double v) { assign(prompterOpacity_, v, "prompterOpacity", v); }
void AppSettings::setPrompterFontSize(double v) { assign(prompterFontSize_, v, "prompterFontSize", v); }
void AppSettings::setOnboardingDone(bool v) { assign(onboardingDone_, v, "onboardingDone", v); }

std::optional<KeyCombo> AppSettings::hotkeyFor(HotkeyAction action) const { return storedHotkey(d_, action); }

void AppSettings::setHotkey(std::optional<KeyCombo> combo, HotkeyAction action) {
    const std::string key = hotkeyStorageKey(action);
    announce(key);
    d_.set(key, combo ? encodeJson(*combo) : Json(nullptr));
}

void AppSettings::saveLastLook(const LookSettings& look) {
    Json encoded;
    try {
        encoded = encodeJson(look);
        (void)encodeJsonText(encoded);  // a look that cannot be written is not remembered
    } catch (const std::exception& e) {
        logWarning("settings", std::string("The last look is not remembered: ") + e.what());
        return;
    }
    d_.set("lastLook", std::move(encoded));
}

LookSettings AppSettings::lastOrDefaultLook() const {
    LookSettings look;
    if (useLastProjectSettings_) {
        const Json* stored = d_.value("lastLook");
        // Like the bindings, the last look is JSON data; a text or number there is ignored.
        if (stored != nullptr && (stored->is_object() || stored->is_array() || stored->is_null())) {
            try {
                look = decodeJson<LookSettings>(*stored);
            } catch (const std::exception&) {
                look = LookSettings{};
            }
        }
    }
    look.crop = Rect2::unit;
    look.defaultZoomLevel = defaultZoomLevel_;
    return look;
}

}  // namespace qm
