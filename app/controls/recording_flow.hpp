#pragma once
// What the recording controls read from the flow that drives a take and what they ask of it:
// the picker bar, the countdown and the recording panel hold a RecordingFlow, never the
// program's coordinator itself, which implements it.
#include <optional>
#include <string>

#include "core/settings/app_settings.hpp"

namespace qm {

class RecordingFlow {
public:
    enum class State { idle, picking, countdown, recording, paused, finalizing };

    virtual ~RecordingFlow() = default;

    // ---- What the panels show ------------------------------------------------------------
    virtual State state() const = 0;
    // Seconds recorded so far in this take.
    virtual double elapsed() const = 0;
    virtual float micLevel() const = 0;
    virtual const std::optional<std::string>& selectedDeviceID() const = 0;
    // The seconds the countdown still shows.
    virtual int countdownValue() const = 0;

    // ---- The picker ------------------------------------------------------------------------
    virtual void dismissPicker() = 0;
    virtual void beginSelection(RecordingMode mode) = 0;
    virtual void recordFromPicker() = 0;
    virtual void startSelectedInputs() = 0;
    virtual void updateCameraPreview() = 0;

    // ---- The take in progress ------------------------------------------------------------
    virtual void togglePause() = 0;
    virtual void finishRecording() = 0;
    virtual void restartRecording() = 0;
    virtual void confirmDeleteRecording() = 0;
};

}  // namespace qm
