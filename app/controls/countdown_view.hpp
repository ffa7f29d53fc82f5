#pragma once
// The countdown before a take: a dark disc with a faint ring, an accent arc that shrinks
// second by second, the seconds left in large digits and "Esc to cancel". The view follows
// the coordinator's countdownValue and the countdown setting; the panel that holds it lets
// every click through to the window beneath.
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "app/controls/floating_panel.hpp"
#include "app/controls/recording_panel_models.hpp"

namespace qm {

class CountdownView : public QWidget {
public:
    static constexpr int side = 150;

    // `value`: the seconds still to show (the coordinator's countdownValue).
    CountdownView(std::function<int()> value, AppSettings& settings, QWidget* parent = nullptr);

    // Re-reads the value; a new value sweeps the arc over 0.9 s.
    void refresh();
    int shownValue() const { return value_; }
    // The arc's share now (mid-sweep while animating).
    double arcFraction() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    std::function<int()> valueSource_;
    AppSettings& settings_;
    int value_ = -1;
    double fromFraction_ = 0;
    double toFraction_ = 0;
    QVariantAnimation sweep_;
    // The number's change: the old one rises and fades as the new one comes up from below.
    QVariantAnimation digits_;
    int previous_ = -1;
    QTimer poll_;
};

// The panel of one countdown: 170 x 170 points centred on the target screen, no shadow,
// transparent to the mouse.
class CountdownPanel {
public:
    static constexpr int side = 170;

    CountdownPanel(RecordingFlow& flow, AppSettings& settings, const std::optional<ScreenInfo>& screen);
    ~CountdownPanel();

    FloatingPanel* panel() const { return panel_.get(); }
    CountdownView* view() const { return view_; }

private:
    std::unique_ptr<FloatingPanel> panel_;
    CountdownView* view_ = nullptr;
};

}  // namespace qm
