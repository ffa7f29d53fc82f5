#pragma once
// The AI magic button and its two effect views. The views paint what ai_magic_effects says
// for the present moment and let every click through to what lies beneath.
#include <QAbstractButton>
#include <QElapsedTimer>
#include <QMarginsF>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

#include "app/editor/ai_magic_button_model.hpp"
#include "app/editor/ai_magic_effects.hpp"

namespace qm {

// The seconds an effect view's animations have run; tests set a fixed moment.
class EffectClock {
public:
    EffectClock() { timer_.start(); }
    double now() const { return fixed_ ? *fixed_ : timer_.elapsed() / 1000.0; }
    void fix(double seconds) { fixed_ = seconds; }

private:
    QElapsedTimer timer_;
    std::optional<double> fixed_;
};

// The button's animated fill: a drifting colour gradient with a pale breathing outline while
// idle, dark with a bright fast-breathing outline while running.
class MagicFillView : public QWidget {
public:
    MagicFillView(double cornerRadius, bool reduceMotion, QWidget* parent = nullptr);

    bool running() const { return state_.running(); }
    void setRunning(bool running);
    EffectClock& clock() { return clock_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    double radius_;
    bool reduceMotion_;
    magic::FillState state_;
    EffectClock clock_;
    QTimer ticker_;
    // The opacities of the running transition: from, and when it began.
    double gradientFrom_ = 1, darkFrom_ = 0, transitionStart_ = -1;
};

// The glow around the button's outline and the sparks along its top edge.
class MagicAuraView : public QWidget {
public:
    MagicAuraView(QMarginsF reach, double cornerRadius, bool reduceMotion, QWidget* parent = nullptr);

    const magic::AuraState& state() const { return state_; }
    void setIntensity(float intensity);
    EffectClock& clock() { return clock_; }
    // Runs the sparks on by `seconds` (tests; the timer does it while shown).
    void advanceSparks(double seconds);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QMarginsF reach_;
    double radius_;
    magic::AuraState state_;
    magic::SparkField sparks_;
    EffectClock clock_;
    QTimer ticker_;
    double lastTick_ = 0;
    double glowFrom_ = 0.8, transitionStart_ = -1;
};

// The pill with its label, the fill behind it and the aura around it. The widget is the pill
// grown by the aura's reach; clicks outside the pill go to the widget's parent.
class AIMagicButton : public QWidget {
public:
    AIMagicButton(std::function<void()> action, QWidget* parent = nullptr, std::optional<bool> reduceMotion = {});

    void setStatus(std::optional<std::string> status);
    // Whether an AI service is set up; the idle pill says when it is not.
    void setServiceReady(bool ready);
    const AIMagicButtonModel& model() const { return model_; }
    QRectF pillRect() const;
    QSize sizeHint() const override;
    MagicFillView* fill() const { return fill_; }
    MagicAuraView* aura() const { return aura_; }
    // Pointer over the pill (hover tracking calls this; tests too).
    void setHovering(bool hovering);
    // Fixes every animation at one moment (tests and screenshots).
    void fixClock(double seconds);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class Pill;
    void relayout();
    void refresh();

    AIMagicButtonModel model_;
    MagicAuraView* aura_;
    MagicFillView* fill_;
    Pill* pill_;
    QTimer springTicker_;
    QElapsedTimer springClock_;
    double scaleFrom_ = 1, scaleNow_ = 1;
    std::optional<double> fixedTime_;
};

}  // namespace qm
