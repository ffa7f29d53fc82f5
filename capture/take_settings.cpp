#include "capture/take_settings.hpp"

#include "core/settings/app_settings.hpp"
#include "core/settings/user_defaults.hpp"
#include "platform/input/input_access.hpp"

namespace qm {

TakeSettings TakeSettings::shared() {
    TakeSettings settings;
    settings.projectsFolder = [] { return AppSettings::shared().projectsFolderPath(); };
    settings.setActiveRecordingPath = [](const std::optional<std::string>& path) {
        UserDefaults& defaults = AppSettings::shared().defaults();
        if (path)
            defaults.set("activeRecordingPath", Json(*path));
        else
            defaults.remove("activeRecordingPath");
    };
    settings.screenCastRestoreToken = [](ScreenShareKind kind) {
        return AppSettings::shared().defaults().text(restoreTokenKey(kind)).value_or("");
    };
    settings.setScreenCastRestoreToken = [](ScreenShareKind kind, const std::string& token) {
        UserDefaults& defaults = AppSettings::shared().defaults();
        if (token.empty())
            defaults.remove(restoreTokenKey(kind));
        else
            defaults.set(restoreTokenKey(kind), Json(token));
    };
    settings.waylandInputAllowed = [] {
        return AppSettings::shared().defaults().boolean(waylandInputConsentKey);
    };
    return settings;
}

}  // namespace qm
