#pragma once
// The recording controls panel: a capsule near the bottom of the recorded screen with a drag
// handle, the breathing recording dot and the elapsed time, the flag mark, the capture's
// warning, and pause or resume, restart, delete and finish. It reads the coordinator and
// calls its operations; it keeps no recording state of its own.
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "app/controls/floating_panel.hpp"
#include "app/controls/recording_panel_models.hpp"

class QAbstractButton;

namespace qm {

class RecordingHUDView : public QWidget {
public:
    static constexpr int panelWidth = 330;
    static constexpr int panelHeight = 48;

    RecordingHUDView(RecordingFlow& flow, HUDModel& model, std::function<void()> hide, QWidget* parent = nullptr);

    // Re-reads the coordinator and the model.
    void refresh();
    // The breathing dot: on from the first show; off in snapshots.
    void setPulse(bool on);
    bool pulse() const { return pulse_; }
    const HUDLook& look() const { return look_; }
    // The row's controls by name: "pause", "restart", "delete", "finish"; and the marks.
    QAbstractButton* button(const QString& name) const;
    QWidget* flagMark() const { return flag_; }
    QWidget* warningSign() const { return warning_; }
    // The context menu's one command.
    void hideFromMenu() { if (hide_) hide_(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    class Clock;
    RecordingFlow& flow_;
    HUDModel& model_;
    std::function<void()> hide_;
    HUDLook look_;
    bool pulse_ = false;
    QElapsedTimer pulseClock_;
    QTimer ticker_;
    Clock* clock_ = nullptr;
    QWidget* flag_ = nullptr;
    QWidget* warning_ = nullptr;
    std::vector<std::pair<QString, QAbstractButton*>> buttons_;
};

// Owns the panel for the whole run: shown at each begin, ordered out at each end.
class RecordingHUDController {
public:
    RecordingHUDController(RecordingFlow& flow, ShellScheduler& scheduler);
    ~RecordingHUDController();

    // Centres the panel 24 points above the bottom of the screen's visible frame (where it
    // was without a screen), clears the warning and orders it front.
    void show(const std::optional<ScreenInfo>& screen);
    void hide();
    void showFlag() { model_.showFlag(scheduler_); }
    void setWarning(const std::string& message) { model_.setWarning(message); }

    FloatingPanel* panel() const { return panel_.get(); }
    RecordingHUDView* view() const { return view_; }
    HUDModel& model() { return model_; }

private:
    ShellScheduler& scheduler_;
    HUDModel model_;
    std::unique_ptr<FloatingPanel> panel_;
    RecordingHUDView* view_ = nullptr;
};

// The visible part of the screen whose frame is `frame` (the whole frame where Qt has no
// such screen).
Rect2 visibleFrameOf(const Rect2& frame);

}  // namespace qm
