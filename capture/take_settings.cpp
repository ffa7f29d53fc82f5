#include "capture/take_settings.hpp"

#include "core/capture/project_finalizer.hpp"
#include "core/settings/app_settings.hpp"
#include "core/settings/user_defaults.hpp"
#include "platform/input/input_access.hpp"

namespace qm {

TakeSettings TakeSettings::over(AppSettings& settings, const PresetStore* presets, const BrandKitStore* brandKits) {
    TakeSettings take;
    take.projectsFolder = [&settings] { return settings.projectsFolderPath(); };
    take.setActiveRecordingPath = [&settings](const std::optional<std::string>& path) {
        UserDefaults& defaults = settings.defaults();
        if (path)
            defaults.set("activeRecordingPath", Json(*path));
        else
            defaults.remove("activeRecordingPath");
    };
    take.screenCastRestoreToken = [&settings](ScreenShareKind kind) {
        return settings.defaults().text(restoreTokenKey(kind)).value_or("");
    };
    take.setScreenCastRestoreToken = [&settings](ScreenShareKind kind, const std::string& token) {
        UserDefaults& defaults = settings.defaults();
        if (token.empty())
            defaults.remove(restoreTokenKey(kind));
        else
            defaults.set(restoreTokenKey(kind), Json(token));
    };
    take.waylandInputAllowed = [&settings] { return settings.defaults().boolean(waylandInputConsentKey); };
    take.finalize = [&settings, presets, brandKits](const ProjectPackage& package, const RecordingManifest& manifest,
                                                    const std::string& name) {
        finalizeRecording(package, manifest, name, settings, presets, brandKits);
    };
    return take;
}

}  // namespace qm
