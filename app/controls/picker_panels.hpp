#pragma once
// The program's panels with the picker: the picker bar and the selection overlay on top of
// the shell's other windows.
#include <map>
#include <memory>
#include <set>

#include "app/controls/picker_bar.hpp"
#include "app/controls/selection_overlay.hpp"
#include "app/shell/qt_shell_services.hpp"

namespace qm {

class AppCoordinator;

class PickerPanels : public QtShellPanels {
public:
    PickerPanels(AppSettings& settings, InputSessions& inputs) : settings_(settings), inputs_(inputs) {}
    ~PickerPanels() override;
    void setCoordinator(AppCoordinator* coordinator) { coordinator_ = coordinator; }

    void showPickerBar() override;
    void hidePickerBar() override;
    void beginSelectionOverlay(RecordingMode mode) override;
    void closeSelectionOverlay() override;
    bool confirmOverlayArea() override;

    PickerBar* pickerBar() const { return bar_.get(); }
    SelectionOverlay* overlay() const { return overlay_.get(); }

    // The recording controls' windows, which never appear in a list or a recording.
    std::set<std::uint32_t> controlWindows() const;
    // On-screen windows that can be recorded, front to back, with their frames.
    std::vector<std::pair<WindowEntry, Rect2>> recordableWindows() const;

private:
    AppSettings& settings_;
    InputSessions& inputs_;
    AppCoordinator* coordinator_ = nullptr;
    std::unique_ptr<PickerBar> bar_;
    std::unique_ptr<SelectionOverlay> overlay_;
    // Stills of the screens taken as picking begins, before any of the picker's windows show,
    // shared by every overlay until the picker goes away.
    std::map<QScreen*, QImage> stills_;
};

}  // namespace qm
