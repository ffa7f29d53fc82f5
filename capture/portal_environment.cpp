// What a take talks to on a Wayland desktop: the screen-cast portal for the picture and the
// cursor, the sound server as on X11, and for clicks, scrolls and keys the input reader, which
// reads the kernel's input devices while the take runs (Wayland gives no program the input of
// others). Positions come from the stream's cursor metadata, key names from the desktop's own
// layout, clicked controls from the accessibility bus for the programs under XWayland. Other
// programs' windows cannot be told apart; the program's own, where they run under XWayland,
// are left out as on X11.
#include "capture/capture_controller.hpp"
#include "capture/control_windows.hpp"
#include "platform/desktop/trash.hpp"
#include "platform/capture/portal_screen.hpp"
#include "platform/capture/window_cover.hpp"
#include "platform/input/input_access.hpp"
#include "platform/input/input_reader_client.hpp"

namespace qm {

namespace {

// How long the reader may take to start: through polkit the user first types a password.
constexpr std::chrono::seconds readerStartWait{30};
constexpr std::chrono::seconds polkitAnswerWait{300};

TakeInput openTakeInput(const std::shared_ptr<PortalScreen>& screen, const InputAccessProbes& access, bool polkitAllowed,
                        bool keys) {
    TakeInput opened;
    InputReaderLaunch launch;
    launch.reader = inputReaderProgram();
    // A take that logs no keys reads no keyboard.
    launch.keys = keys;
    std::chrono::seconds wait = readerStartWait;
    if (const auto file = inputEventSourceFile()) {
        launch.way = InputReaderLaunch::Way::replay;
        launch.replayFile = *file;
    } else {
        switch (inputAccess(access, polkitAllowed)) {
        case InputAccess::readable: launch.way = InputReaderLaunch::Way::direct; break;
        case InputAccess::throughPolkit:
            launch.way = InputReaderLaunch::Way::polkit;
            wait = polkitAnswerWait;
            break;
        case InputAccess::askable:
        case InputAccess::unavailable: opened.notice = waylandInputMissingSentence; return opened;
        }
    }
    std::shared_ptr<PointerReader> pointer = screen->pointer();
    EvdevTranslator translator(KeyNames::makeOrUS(desktopKeyboardLayout(KeyboardLayoutSources::system())),
                               [pointer] { return pointer->position(); });
    std::string problem;
    auto session = InputReaderSession::start(launch, std::move(translator), wait, problem);
    if (!session) {
        opened.notice = problem;
        return opened;
    }
    if (session->header().pointers == 0 && (!keys || session->header().keyboards == 0))
        opened.notice = "No keyboard or mouse was found, so this recording has no clicks, scrolls or keys.";
    opened.source = std::move(session);
    return opened;
}

}  // namespace

CaptureEnvironment CaptureEnvironment::portal(TakeSettings settings, PortalOptions options,
                                              InputAccessProbes inputAccess) {
    if (!options.restoreToken) options.restoreToken = settings.screenCastRestoreToken;
    if (!options.restoreTokenChanged) options.restoreTokenChanged = settings.setScreenCastRestoreToken;
    auto screen = std::make_shared<PortalScreen>(std::move(options));
    CaptureEnvironment env;
    env.screen = screen;
    env.sound = nullptr;
    env.cursorInputs = [screen] {
        CursorInputs inputs;
        inputs.pointer = screen->pointer();
        // A pointer drawn into the frames needs no second picture on top.
        if (!screen->cursorEmbedded()) inputs.images = screen->cursorImages();
        return inputs;
    };
    env.keyInputAvailable = [] { return false; };
    // Whether the focus is a password field, as on X11; the clicked control only in programs
    // under XWayland, the ones that know where their windows are.
    env.accessibility = [] { return openAtspiAccessibility(x11ClientProcesses); };
    env.takeInput = [screen, inputAccess, allowed = settings.waylandInputAllowed](bool keys) {
        return openTakeInput(screen, inputAccess, allowed && allowed(), keys);
    };
    env.settings = std::move(settings);
    env.screenNotice = [screen]() -> std::optional<std::string> {
        if (!screen->cursorEmbedded()) return std::nullopt;
        return "This desktop draws the pointer into the picture, so this recording's cursor cannot be restyled "
               "or hidden.";
    };
    env.ownWindowsInPicture = true;
    // The countdown's place stays covered a moment after it closed; the first frame shows
    // what lies there.
    env.ownWindowsSettle =
        std::chrono::duration_cast<std::chrono::milliseconds>(WindowCover::afterglow) + std::chrono::milliseconds(50);
    env.controlWindows = recordingControlWindows;
    env.watchControlWindows = watchRecordingControlWindows;
    env.freeSpace = availableBytes;
    env.trash = [](const std::filesystem::path& path) { moveToTrash(path); };
    env.ownInput = processOwnInput();
    return env;
}

}  // namespace qm
