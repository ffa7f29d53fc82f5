#pragma once
// What the recording controls show, computed without a display: the recording panel's model
// and look, the countdown's ring and number, the speaker notes' prompter, and where each
// panel goes on a screen. Screen rectangles here are global, with y growing downwards.
#include <functional>
#include <optional>
#include <string>

#include "app/controls/recording_services.hpp"
#include "app/controls/recording_flow.hpp"
#include "core/model/geometry.hpp"

namespace qm {

// ---- Recording controls panel -------------------------------------------------------------

// The panel's own state: the flag mark after the flag hot key, the capture's latest warning.
class HUDModel {
public:
    static constexpr double flagSeconds = 1.2;

    bool flagVisible() const { return flagVisible_; }
    const std::optional<std::string>& warning() const { return warning_; }

    // Shows the flag mark and hides it `flagSeconds` later; a later flag does not move an
    // earlier one's hiding.
    void showFlag(ShellScheduler& scheduler);
    void setWarning(std::optional<std::string> warning);

    // Called after every change.
    std::function<void()> onChange;

private:
    void changed() {
        if (onChange) onChange();
    }
    bool flagVisible_ = false;
    std::optional<std::string> warning_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// How the panel draws the coordinator's state.
struct HUDLook {
    bool paused = false;
    bool dotYellow = false;     // the dot: system yellow while paused, else the record colour
    double dotOpacity = 1;      // 0.35 at the low point of the pulse while recording
    std::string pauseSymbol;    // "pause.fill" or "play.fill"
    std::string pauseTooltip;   // "Pause" or "Resume"
    std::string elapsedText;    // the clock without hundredths
};
// `pulseLow`: the breathing dot is at its low point.
HUDLook hudLook(RecordingFlow::State state, double elapsed, bool pulseLow);

// The dot's opacity `seconds` after the pulse began: an ease-in-out swing between 1 and 0.35
// over 0.8 s, reversing each time.
double pulseOpacity(double seconds);

// Where the recording panel goes: centred, 24 points above the bottom of the visible frame.
Point2 hudOrigin(const Rect2& visibleFrame, const Size2& panel);

// ---- Countdown ------------------------------------------------------------------------------

// The share of the ring shown for `value` with a countdown setting of `setting` seconds: the
// setting counts as 1 below 2; never more than a full ring, never below zero.
double countdownFraction(int value, long long setting);
// The number as it is shown ("%lld").
std::string countdownText(int value);
// The countdown panel, centred on the screen's frame.
Point2 countdownOrigin(const Rect2& screenFrame, const Size2& panel);

// ---- Camera bubble --------------------------------------------------------------------------

inline constexpr double bubbleMinSide = 120;
inline constexpr double bubbleMaxSide = 400;
// The bottom-right corner of the visible frame, 32 points in from the right and the bottom.
Point2 bubbleOrigin(const Rect2& visibleFrame, const Size2& panel);
// A side the user dragged to, kept between the bubble's limits.
double clampBubbleSide(double side);

// ---- Speaker notes and prompter -------------------------------------------------------------

class SpeakerNotesModel {
public:
    static constexpr double ticksPerSecond = 30;
    enum class Phase { editing, scrolling, paused };

    bool running() const { return running_; }
    double offset() const { return offset_; }
    // Active while scrolling or paused part-way: the prompter shows instead of the editor.
    bool active() const { return running_ || offset_ > 0; }
    Phase phase() const;

    // One step of the 1/30 s timer: the text moves `speed` / 30 points while running.
    void tick(double speed);
    // Starts when there are notes; a paused prompter goes on from where it is.
    void startScrolling(const std::string& notes);
    void setRunning(bool running);
    // Back to editing with the text at the top.
    void stop();

    std::function<void()> onChange;
    // What the window's close button does.
    std::function<void()> onClose;

private:
    void changed() {
        if (onChange) onChange();
    }
    bool running_ = false;
    double offset_ = 0;
};

// The header's buttons in each phase, leading to trailing ("Start Prompter" is disabled
// without notes).
struct PrompterButtons {
    std::string primary;  // "Pause", "Resume" or "Start Prompter"
    bool primaryProminent = false;
    bool primaryEnabled = true;
    bool stopShown = false;
};
PrompterButtons prompterButtons(const SpeakerNotesModel& model, const std::string& notes);

// The notes window on the main screen: centred, its top 40 points below the visible top.
Point2 speakerNotesOrigin(const Rect2& visibleFrame, const Size2& panel);

}  // namespace qm
