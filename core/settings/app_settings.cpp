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

// How each of the 27 settings is read from the store: at creation, and again after every
// write of its key, whoever writes it, so the values held here are always the stored ones.
struct AppSettings::Reader {
    std::string_view key;
    void (*read)(AppSettings& s, const UserDefaults& d);
};

const std::vector<AppSettings::Reader>& AppSettings::readers() {
    static const std::vector<Reader> table = {
        {"projectsFolder", [](AppSettings& s, const UserDefaults& d) {
             s.projectsFolderPath_ = absoluteProjectsFolder(d.text("projectsFolder").value_or(""), s.defaultProjectsFolder_);
         }},
        {"hideDockIcon", [](AppSettings& s, const UserDefaults& d) { s.hideDockIcon_ = readBool(d, "hideDockIcon", false); }},
        {"showPickerAtLaunch", [](AppSettings& s, const UserDefaults& d) { s.showPickerAtLaunch_ = readBool(d, "showPickerAtLaunch", true); }},
        {"createZooms", [](AppSettings& s, const UserDefaults& d) { s.createZooms_ = readBool(d, "createZooms", true); }},
        {"countdown", [](AppSettings& s, const UserDefaults& d) { s.countdown_ = readInteger(d, "countdown", 3); }},
        {"frameRate", [](AppSettings& s, const UserDefaults& d) { s.frameRate_ = readInteger(d, "frameRate", 60); }},
        {"useHEVC", [](AppSettings& s, const UserDefaults& d) { s.useHEVC_ = readBool(d, "useHEVC", false); }},
        {"hideDesktopIcons", [](AppSettings& s, const UserDefaults& d) { s.hideDesktopIcons_ = readBool(d, "hideDesktopIcons", false); }},
        {"showSelfInRecordings", [](AppSettings& s, const UserDefaults& d) { s.showSelfInRecordings_ = readBool(d, "showSelfInRecordings", false); }},
        {"captureKeystrokes", [](AppSettings& s, const UserDefaults& d) { s.captureKeystrokes_ = readBool(d, "captureKeystrokes", true); }},
        {"logOnlyShortcuts", [](AppSettings& s, const UserDefaults& d) { s.logOnlyShortcuts_ = readBool(d, "logOnlyShortcuts", false); }},
        {"captureClickedElements", [](AppSettings& s, const UserDefaults& d) { s.captureClickedElements_ = readBool(d, "captureClickedElements", true); }},
        {"useLastProjectSettings", [](AppSettings& s, const UserDefaults& d) { s.useLastProjectSettings_ = readBool(d, "useLastProjectSettings", true); }},
        {"defaultZoomLevel", [](AppSettings& s, const UserDefaults& d) { s.defaultZoomLevel_ = readDouble(d, "defaultZoomLevel", 2.0); }},
        {"previewPerformanceMode", [](AppSettings& s, const UserDefaults& d) { s.previewPerformanceMode_ = readBool(d, "previewPerformanceMode", false); }},
        {"powerSaving", [](AppSettings& s, const UserDefaults& d) { s.powerSaving_ = readBool(d, "powerSaving", false); }},
        {"defaultPresetID", [](AppSettings& s, const UserDefaults& d) { s.defaultPresetID_ = d.text("defaultPresetID"); }},
        {"mode", [](AppSettings& s, const UserDefaults& d) {
             s.mode_ = fromString<RecordingMode>(d.text("mode").value_or("")).value_or(RecordingMode::display);
         }},
        {"cameraID", [](AppSettings& s, const UserDefaults& d) { s.cameraID_ = d.text("cameraID"); }},
        {"micID", [](AppSettings& s, const UserDefaults& d) { s.micID_ = d.text("micID"); }},
        {"hideCameraPreview", [](AppSettings& s, const UserDefaults& d) { s.hideCameraPreview_ = readBool(d, "hideCameraPreview", false); }},
        {"systemAudio", [](AppSettings& s, const UserDefaults& d) { s.systemAudio_ = readSystemAudio(d); }},
        {"speakerNotes", [](AppSettings& s, const UserDefaults& d) { s.speakerNotes_ = d.text("speakerNotes").value_or(""); }},
        {"prompterSpeed", [](AppSettings& s, const UserDefaults& d) { s.prompterSpeed_ = readDouble(d, "prompterSpeed", 30.0); }},
        {"prompterOpacity", [](AppSettings& s, const UserDefaults& d) { s.prompterOpacity_ = readDouble(d, "prompterOpacity", 0.9); }},
        {"prompterFontSize", [](AppSettings& s, const UserDefaults& d) { s.prompterFontSize_ = readDouble(d, "prompterFontSize", 28.0); }},
        {"onboardingDone", [](AppSettings& s, const UserDefaults& d) { s.onboardingDone_ = readBool(d, "onboardingDone", false); }},
    };
    return table;
}

const AppSettings::Reader* AppSettings::readerFor(std::string_view key) {
    for (const Reader& reader : readers())
        if (reader.key == key) return &reader;
    return nullptr;
}

AppSettings::AppSettings(UserDefaults& defaults, const SettingsPaths& paths)
    : d_(defaults), defaultProjectsFolder_(paths.defaultProjectsFolder()) {
    for (const Reader& reader : readers()) reader.read(*this, d_);
    // Every write of one of these keys, through a setter here or straight into the store,
    // is announced before it lands and read back once it has.
    storeObserver_ = d_.addObserver([this](std::string_view key, UserDefaults::Moment moment) {
        const Reader* reader = readerFor(key);
        if (reader == nullptr) return;
        if (moment == UserDefaults::Moment::before)
            announce(key);
        else
            reader->read(*this, d_);
    });
}

AppSettings::~AppSettings() { d_.removeObserver(storeObserver_); }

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

void AppSettings::store(std::string_view key, Json value) { d_.set(key, std::move(value)); }

void AppSettings::storeOptionalText(std::string_view key, const std::optional<std::string>& value) {
    if (value)
        d_.set(key, *value);
    else
        d_.remove(key);
}

void AppSettings::setProjectsFolderPath(std::string v) {
    if (!v.empty()) v = absoluteProjectsFolder(std::move(v), {});
    store("projectsFolder", v);
}
void AppSettings::setHideDockIcon(bool v) { store("hideDockIcon", v); }
void AppSettings::setShowPickerAtLaunch(bool v) { store("showPickerAtLaunch", v); }
void AppSettings::setCreateZooms(bool v) { store("createZooms", v); }
void AppSettings::setCountdown(long long v) { store("countdown", v); }
void AppSettings::setFrameRate(long long v) { store("frameRate", v); }
void AppSettings::setUseHEVC(bool v) { store("useHEVC", v); }
void AppSettings::setHideDesktopIcons(bool v) { store("hideDesktopIcons", v); }
void AppSettings::setShowSelfInRecordings(bool v) { store("showSelfInRecordings", v); }
void AppSettings::setCaptureKeystrokes(bool v) { store("captureKeystrokes", v); }
void AppSettings::setLogOnlyShortcuts(bool v) { store("logOnlyShortcuts", v); }
void AppSettings::setCaptureClickedElements(bool v) { store("captureClickedElements", v); }
void AppSettings::setUseLastProjectSettings(bool v) { store("useLastProjectSettings", v); }
void AppSettings::setDefaultZoomLevel(double v) { store("defaultZoomLevel", v); }
void AppSettings::setPreviewPerformanceMode(bool v) { store("previewPerformanceMode", v); }
void AppSettings::setPowerSaving(bool v) { store("powerSaving", v); }
void AppSettings::setDefaultPresetID(std::optional<std::string> v) { storeOptionalText("defaultPresetID", v); }
void AppSettings::setMode(RecordingMode v) { store("mode", std::string(toString(v))); }
void AppSettings::setCameraID(std::optional<std::string> v) { storeOptionalText("cameraID", v); }
void AppSettings::setMicID(std::optional<std::string> v) { storeOptionalText("micID", v); }
void AppSettings::setHideCameraPreview(bool v) { store("hideCameraPreview", v); }
void AppSettings::setSystemAudio(SystemAudioChoice v) { store("systemAudio", storedForm(v)); }
void AppSettings::setSpeakerNotes(std::string v) { store("speakerNotes", std::move(v)); }
void AppSettings::setPrompterSpeed(double v) { store("prompterSpeed", v); }
void AppSettings::setPrompterOpacity(double v) { store("prompterOpacity", v); }
void AppSettings::setPrompterFontSize(double v) { store("prompterFontSize", v); }
void AppSettings::setOnboardingDone(bool v) { store("onboardingDone", v); }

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
