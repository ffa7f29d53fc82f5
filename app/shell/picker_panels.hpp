#pragma once
// The program's panels with the picker: the picker bar and the selection overlay on top of
// the shell's other windows.
#include <map>
#include <memory>
#include <set>

#include "app/controls/camera_bubble.hpp"
#include "app/controls/countdown_view.hpp"
#include "app/controls/picker_bar.hpp"
#include "app/controls/recording_hud.hpp"
#include "app/controls/selection_overlay.hpp"
#include "app/controls/speaker_notes.hpp"
#include "app/shell/qt_shell_services.hpp"
#include "core/capture/window_list_cache.hpp"
#include "platform/input/hotkey_grabber.hpp"

class QObject;

namespace qm {

class AppCoordinator;

class PickerPanels : public QtShellPanels {
public:
    PickerPanels(AppSettings& settings, InputSessions& inputs);
    ~PickerPanels() override;
    void setCoordinator(AppCoordinator* coordinator) { coordinator_ = coordinator; }

    void showPickerBar() override;
    void hidePickerBar() override;
    void beginSelectionOverlay(RecordingMode mode) override;
    void closeSelectionOverlay() override;
    bool confirmOverlayArea() override;

    void showCountdown(const std::optional<ScreenInfo>& screen) override;
    void hideCountdown() override;
    void installEscapeMonitor() override;
    void removeEscapeMonitor() override;
    void showRecordingControls(const std::optional<ScreenInfo>& screen) override;
    void hideRecordingControls() override;
    void setRecordingControlsWarning(const std::string& message) override;
    void showFlagMark() override;
    void showCameraBubble() override;
    void hideCameraBubble() override;
    void startPrompterIfVisible() override;
    void togglePrompter() override;

    // The running camera's pictures for the bubble; none: the bubble stays dark.
    void setCameraFeed(CameraPreviewFeed* feed) { cameraFeed_ = feed; }
    // The clock of the flag mark; none: Qt's timers.
    void setScheduler(ShellScheduler* scheduler) { scheduler_ = scheduler; }
    // Called after the picker bar was hidden (cancelled, or a take begins).
    std::function<void()> onPickerHidden;
    // Opens the speaker notes, or closes them when they are up (the picker's option).
    void toggleSpeakerNotes();

    PickerBar* pickerBar() const { return bar_.get(); }
    SelectionOverlay* overlay() const { return overlay_.get(); }
    CountdownPanel* countdown() const { return countdown_.get(); }
    RecordingHUDController* recordingControls() const { return hud_.get(); }
    CameraPreviewPanel* cameraBubble() const { return bubble_.get(); }
    SpeakerNotesController* speakerNotes() const { return notes_.get(); }

    // The recording controls' windows, which never appear in a list or a recording.
    std::set<std::uint32_t> controlWindows() const;
    // On-screen windows that can be recorded, front to back, with their frames.
    std::vector<std::pair<WindowEntry, Rect2>> recordableWindows() const;

private:
    WindowListCache& windowList() const;
    // Fills `stills_` unless they are taken already or a compositing manager lets the overlay
    // show the live screen. On Wayland `mayAsk` lets the desktop's dialog come up when no
    // shared screen is remembered.
    void takeStills(bool mayAsk = false);

    AppSettings& settings_;
    InputSessions& inputs_;
    AppCoordinator* coordinator_ = nullptr;
    std::unique_ptr<PickerBar> bar_;
    std::unique_ptr<SelectionOverlay> overlay_;
    std::unique_ptr<CountdownPanel> countdown_;
    std::unique_ptr<RecordingHUDController> hud_;
    std::unique_ptr<CameraPreviewPanel> bubble_;
    std::unique_ptr<SpeakerNotesController> notes_;
    CameraPreviewFeed* cameraFeed_ = nullptr;
    ShellScheduler* scheduler_ = nullptr;
    std::unique_ptr<QtShellScheduler> ownScheduler_;
    // Escape while the countdown runs: a grab of the key on the whole display, and a filter
    // for presses that reach the program's own windows.
    std::unique_ptr<HotkeyGrabber> escapeGrab_;
    std::unique_ptr<QObject> escapeFilter_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // Stills of the screens taken as picking begins, before any of the picker's windows show,
    // shared by every overlay until the picker goes away.
    std::map<QScreen*, QImage> stills_;
    // The display's windows, read off the UI thread while the picker asks on every pointer move.
    mutable std::unique_ptr<WindowListCache> windowList_;
};

}  // namespace qm
