#include "app/controls/recording_panel_models.hpp"

#include <algorithm>
#include <cmath>

#include "app/look/time_format.hpp"

namespace qm {

// ---- Recording controls panel -------------------------------------------------------------

void HUDModel::showFlag(ShellScheduler& scheduler) {
    flagVisible_ = true;
    changed();
    std::weak_ptr<bool> alive = alive_;
    scheduler.after(flagSeconds, [this, alive] {
        if (alive.expired()) return;
        flagVisible_ = false;
        changed();
    });
}

void HUDModel::setWarning(std::optional<std::string> warning) {
    warning_ = std::move(warning);
    changed();
}

HUDLook hudLook(RecordingFlow::State state, double elapsed, bool pulseLow) {
    HUDLook look;
    look.paused = state == RecordingFlow::State::paused;
    look.dotYellow = look.paused;
    look.dotOpacity = !look.paused && pulseLow ? 0.35 : 1.0;
    look.pauseSymbol = look.paused ? "play.fill" : "pause.fill";
    look.pauseTooltip = look.paused ? "Resume" : "Pause";
    look.elapsedText = formatTime(elapsed);
    return look;
}

double pulseOpacity(double seconds) {
    if (!(seconds > 0)) return 1.0;
    const double period = 0.8;
    const double cycle = std::fmod(seconds, 2 * period);
    // Forward from 1 to 0.35, then back.
    double t = cycle < period ? cycle / period : 2 - cycle / period;
    const double eased = t < 0.5 ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2) / 2;
    return 1.0 - 0.65 * eased;
}

Point2 hudOrigin(const Rect2& visibleFrame, const Size2& panel) {
    return {visibleFrame.x + visibleFrame.width / 2 - panel.width / 2,
            visibleFrame.y + visibleFrame.height - 24 - panel.height};
}

// ---- Countdown ------------------------------------------------------------------------------

double countdownFraction(int value, long long setting) {
    const double d = setting >= 2 ? static_cast<double>(setting) : 1.0;
    return std::clamp(static_cast<double>(value) / d, 0.0, 1.0);
}

std::string countdownText(int value) { return std::to_string(static_cast<long long>(value)); }

Point2 countdownOrigin(const Rect2& screenFrame, const Size2& panel) {
    return {screenFrame.x + (screenFrame.width - panel.width) / 2, screenFrame.y + (screenFrame.height - panel.height) / 2};
}

// ---- Camera bubble --------------------------------------------------------------------------

Point2 bubbleOrigin(const Rect2& visibleFrame, const Size2& panel) {
    return {visibleFrame.x + visibleFrame.width - panel.width - 32, visibleFrame.y + visibleFrame.height - 32 - panel.height};
}

double clampBubbleSide(double side) {
    if (!std::isfinite(side)) return bubbleMinSide;
    return std::clamp(side, bubbleMinSide, bubbleMaxSide);
}

// ---- Speaker notes and prompter -------------------------------------------------------------

SpeakerNotesModel::Phase SpeakerNotesModel::phase() const {
    if (running_) return Phase::scrolling;
    return offset_ > 0 ? Phase::paused : Phase::editing;
}

void SpeakerNotesModel::tick(double speed) {
    if (!running_) return;
    offset_ += speed / ticksPerSecond;
    changed();
}

void SpeakerNotesModel::startScrolling(const std::string& notes) {
    if (notes.empty()) return;
    setRunning(true);
}

void SpeakerNotesModel::setRunning(bool running) {
    if (running_ == running) return;
    running_ = running;
    changed();
}

void SpeakerNotesModel::stop() {
    running_ = false;
    offset_ = 0;
    changed();
}

PrompterButtons prompterButtons(const SpeakerNotesModel& model, const std::string& notes) {
    PrompterButtons buttons;
    switch (model.phase()) {
    case SpeakerNotesModel::Phase::scrolling: buttons.primary = "Pause"; break;
    case SpeakerNotesModel::Phase::paused:
        buttons.primary = "Resume";
        buttons.primaryProminent = true;
        break;
    case SpeakerNotesModel::Phase::editing:
        buttons.primary = "Start Prompter";
        buttons.primaryProminent = true;
        buttons.primaryEnabled = !notes.empty();
        break;
    }
    buttons.stopShown = model.active();
    return buttons;
}

Point2 speakerNotesOrigin(const Rect2& visibleFrame, const Size2& panel) {
    return {visibleFrame.x + visibleFrame.width / 2 - panel.width / 2, visibleFrame.y + 40};
}

}  // namespace qm
