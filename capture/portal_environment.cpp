// What a take talks to on a Wayland desktop: the screen-cast portal for the picture and the
// cursor, the sound server as on X11. Wayland gives no program the clicks, scrolls or keys of
// others, nor their windows' places, so those parts are simply absent.
#include "capture/capture_controller.hpp"
#include "capture/trash.hpp"
#include "platform/capture/portal_screen.hpp"

namespace qm {

CaptureEnvironment CaptureEnvironment::portal(TakeSettings settings, PortalOptions options) {
    if (settings.screenCastRestoreToken) options.restoreToken = settings.screenCastRestoreToken();
    options.restoreTokenChanged = settings.setScreenCastRestoreToken;
    auto screen = std::make_shared<PortalScreen>(std::move(options));
    CaptureEnvironment env;
    env.screen = screen;
    env.sound = nullptr;
    env.settings = std::move(settings);
    env.cursorInputs = [screen] {
        CursorInputs inputs;
        inputs.pointer = screen->pointer();
        // A pointer drawn into the frames needs no second picture on top.
        if (!screen->cursorEmbedded()) inputs.images = screen->cursorImages();
        return inputs;
    };
    env.keyInputAvailable = [] { return false; };
    env.screenNotice = [screen]() -> std::optional<std::string> {
        if (!screen->cursorEmbedded()) return std::nullopt;
        return "This desktop draws the pointer into the picture, so this recording's cursor cannot be restyled "
               "or hidden.";
    };
    env.freeSpace = availableBytes;
    env.trash = [](const std::filesystem::path& path) { moveToTrash(path); };
    return env;
}

}  // namespace qm
