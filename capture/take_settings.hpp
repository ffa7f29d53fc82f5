#pragma once
// The settings a take reads and writes: where packages go, the "activeRecordingPath" key
// that lets the next launch find an interrupted take, and the first project of a take. Kept apart from the capture headers so
// the settings store's own types stay out of them.
#include <functional>
#include <optional>
#include <string>

#include "core/capture/screen_share.hpp"
#include "core/package/project_package.hpp"

namespace qm {

class AppSettings;
class BrandKitStore;
class PresetStore;

struct TakeSettings {
    std::function<std::string()> projectsFolder;
    // Stores the path, or removes the key when none.
    std::function<void(const std::optional<std::string>&)> setActiveRecordingPath;
    // The desktop's screen-cast restore tokens, one per kind of source ("screenCastRestoreToken"
    // for a screen, "screenCastWindowRestoreToken" for a window): what the user last shared, so
    // that the next take of that kind does not ask again. Empty when none; setting an empty
    // token forgets it.
    std::function<std::string(ScreenShareKind)> screenCastRestoreToken;
    std::function<void(ScreenShareKind, const std::string&)> setScreenCastRestoreToken;
    // The user allowed the input reader through polkit ("waylandInputConsent").
    std::function<bool()> waylandInputAllowed;
    // Saves the first project of a finished take (its look, zooms and brand kit from the
    // settings); none: the package is kept without one.
    std::function<void(const ProjectPackage&, const RecordingManifest&, const std::string& name)> finalize;

    // Over the program's settings and stores (a null store offers nothing), which must
    // outlive every copy.
    static TakeSettings over(AppSettings& settings, const PresetStore* presets, const BrandKitStore* brandKits);
};

}  // namespace qm
