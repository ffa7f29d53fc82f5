#pragma once
// The capture pipeline's one error type. what() is the complete sentence the user reads.
#include <stdexcept>
#include <string>

namespace qm {

class CaptureError : public std::runtime_error {
public:
    enum class Kind { encoderSetup, targetNotFound, noContent, permissionDenied, sharingStopped };

    // The video or audio writer could not be created or started; `detail` follows a fixed prefix.
    static CaptureError encoderSetup(const std::string& detail);
    // The chosen display, window, microphone, camera or device went away ("That window").
    static CaptureError targetNotFound(const std::string& name);
    // Nothing to record, or this source cannot be recorded; the sentence is shown unchanged.
    static CaptureError noContent(const std::string& sentence);
    // The screen cannot be recorded in this session (no X11 display to capture).
    static CaptureError permissionDenied();
    // The desktop's screen sharing ended under a running take (its service or PipeWire went
    // away); the sentence says why and is shown unchanged.
    static CaptureError sharingStopped(const std::string& sentence);

    Kind kind() const { return kind_; }
    // The payload as given (detail, name or sentence); empty for permissionDenied.
    const std::string& payload() const { return payload_; }

    static constexpr const char* encoderPrefix = "Could not set up the video encoder. ";
    static constexpr const char* permissionSentence =
        "Screen recording needs an X11 session. Log in to an X11 (Xorg) session, or start Quillmere "
        "where DISPLAY names a running X server.";

private:
    CaptureError(Kind kind, std::string payload, const std::string& text)
        : std::runtime_error(text), kind_(kind), payload_(std::move(payload)) {}
    Kind kind_;
    std::string payload_;
};

// "The video size W × H can't be recorded."
std::string videoSizeText(long long width, long long height);

}  // namespace qm
