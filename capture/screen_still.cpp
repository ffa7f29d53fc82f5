#include "capture/screen_still.hpp"

#include <unistd.h>

#include <thread>

#include "core/model/log.hpp"

namespace qm {

std::shared_ptr<PixelBuffer> sharedScreenStill(TakeSettings settings, std::chrono::milliseconds wait,
                                               PortalOptions options) {
    if (!options.restoreToken) options.restoreToken = settings.screenCastRestoreToken;
    if (!options.restoreTokenChanged) options.restoreTokenChanged = settings.setScreenCastRestoreToken;
    try {
        PortalScreen screen(std::move(options));
        const CaptureTarget target = CaptureTarget::display(PortalScreen::streamDisplayID);
        screen.prepareFor(target);
        const ResolvedTarget resolved =
            resolveCaptureTarget(screen.loadShareableContent(), target, false, false, OwnProcess{getpid(), {}});
        const std::unique_ptr<FrameSource> frames = screen.openFrames(resolved);
        const auto until = std::chrono::steady_clock::now() + wait;
        while (std::chrono::steady_clock::now() < until) {
            if (auto frame = frames->grabIfChanged()) return frame;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        logMessage(LogLevel::warning, "capture", "The shared screen sent no picture for the overlay in time.");
    } catch (const std::exception& error) {
        logMessage(LogLevel::warning, "capture", std::string("No picture of the shared screen: ") + error.what());
    }
    return nullptr;
}

}  // namespace qm
