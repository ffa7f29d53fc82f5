#pragma once
// The screen on a Wayland desktop: the desktop's screen-cast portal (org.freedesktop.portal.
// ScreenCast, over the D-Bus session bus) asks the user which display or window to share, and
// the frames then come as a PipeWire stream. The cursor travels beside the frames as metadata
// (its position on every buffer, its image when it changes), so takes keep a cursor log and
// cursor images as on X11; a desktop that can only draw the cursor into the picture is the
// fallback, and then the cursor cannot be restyled.
//
// One PortalScreen is one screen-cast session: the first loadShareableContent() shows the
// desktop's dialog (or, with a restore token the portal still knows, nothing at all) and the
// content is then the one chosen stream, both as display `streamDisplayID` and as window
// `streamWindowID`, as large as the stream. The desktop is asked for a screen, or for a window
// when the take records a window (prepareFor), and a restore token is offered only to the kind
// of source it was granted for. An area is a crop of the stream. The session watches its
// stream: when the desktop ends the sharing or PipeWire goes away, the frames say so. Other programs' windows, clicks, scrolls and keys are not available on Wayland.
#include <functional>
#include <memory>
#include <string>

#include "core/capture/screen_share.hpp"
#include "platform/capture/screen_source.hpp"
#include "platform/input/pointer_readers.hpp"

namespace qm {

struct PortalOptions {
    // The tokens of earlier sessions, one per kind of source; with a token the portal still
    // knows it skips its dialog. Unset or empty: the desktop asks.
    std::function<std::string(ScreenShareKind)> restoreToken;
    // Called with the token that restores this session's choice next time (persisted until
    // revoked), and with an empty one when the stored token is one the portal refuses.
    std::function<void(ScreenShareKind, const std::string&)> restoreTokenChanged;
    // How long the user may take in the desktop's dialog.
    int dialogTimeoutSeconds = 600;
    // How long a start may take that shows no dialog (a token the desktop still knows): a
    // desktop that does not answer by then has lost its screen sharing.
    int restoreTimeoutSeconds = 15;
    // Asks the desktop to draw the pointer into the frames even where it could send it apart
    // (what a desktop without cursor metadata does anyway).
    bool embedCursor = false;
};

class PortalSession;

class PortalScreen : public ScreenSource {
public:
    static constexpr std::uint32_t streamDisplayID = 1;
    static constexpr std::uint32_t streamWindowID = 1;

    explicit PortalScreen(PortalOptions options);
    ~PortalScreen() override;

    // A window take asks the desktop for a window (and restores only a window's token), any
    // other take for a screen. Before the first loadShareableContent(); a screen by default.
    void prepareFor(const CaptureTarget& target) override;

    // The chosen stream. Throws CaptureError noContent without a portal (portalMissingSentence),
    // and when the user declines the dialog.
    ShareableContent loadShareableContent() override;
    // The program's own windows cannot be listed on Wayland.
    std::set<std::uint32_t> ownOnScreenWindowNumbers(std::int64_t pid) override;
    std::unique_ptr<FrameSource> openFrames(const ResolvedTarget& target) override;

    // The pointer in global coordinates and the cursor image, as the stream's metadata last
    // gave them; they answer nothing until the stream runs. Until the stream sends a picture
    // of the pointer (compositors send one when its shape changes), the image is the cursor
    // theme's arrow.
    std::unique_ptr<PointerReader> pointer();
    std::unique_ptr<CursorImageReader> cursorImages();
    // Whether the desktop draws the cursor into the frames (no cursor metadata offered).
    bool cursorEmbedded() const;
    // Frames the stream has sent so far; those that a newer one replaced before it was taken
    // are among them.
    std::uint64_t framesReceived() const;

private:
    std::shared_ptr<PortalSession> session_;
};

// Whether the session bus has a desktop portal offering screen casts.
bool portalScreenCastAvailable();

// Whether PipeWire, which carries every shared screen, takes a connection now. Asks nothing of
// the user and answers at once.
bool pipeWireRunning();

// What to do when it has none.
inline constexpr const char* portalMissingSentence =
    "This desktop offers no screen sharing: install xdg-desktop-portal and your desktop's portal "
    "(xdg-desktop-portal-gnome on GNOME, xdg-desktop-portal-kde on KDE), then log in again.";
// What to do when PipeWire does not run.
inline constexpr const char* pipeWireMissingSentence =
    "Screen sharing needs PipeWire, which is not running: start it (systemctl --user start pipewire "
    "wireplumber) or log in again.";

}  // namespace qm
