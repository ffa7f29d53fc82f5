#pragma once
// The settings a take reads and writes: where packages go, and the "activeRecordingPath" key
// that lets the next launch find an interrupted take. Kept apart from the capture headers so
// the settings store's own types stay out of them.
#include <functional>
#include <optional>
#include <string>

#include "core/capture/screen_share.hpp"
#include "core/package/project_package.hpp"

namespace qm {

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

    // The shared settings store of the run.
    static TakeSettings shared();
};

}  // namespace qm
