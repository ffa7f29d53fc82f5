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
    settings.screenCastRestoreToken = [] {
        return AppSettings::shared().defaults().text("screenCastRestoreToken").value_or("");
    };
    settings.setScreenCastRestoreToken = [](const std::string& token) {
        UserDefaults& defaults = AppSettings::shared().defaults();
        if (token.empty())
            defaults.remove("screenCastRestoreToken");
        else
            defaults.set("screenCastRestoreToken", Json(token));
    };
    settings.waylandInputAllowed = [] {
        return AppSettings::shared().defaults().boolean(waylandInputConsentKey);
    };
    return settings;
}

}  // namespace qm
