#include "core/capture/capture_error.hpp"

namespace qm {

CaptureError CaptureError::encoderSetup(const std::string& detail) {
    return CaptureError(Kind::encoderSetup, detail, encoderPrefix + detail);
}

CaptureError CaptureError::targetNotFound(const std::string& name) {
    return CaptureError(Kind::targetNotFound, name, name + " is no longer available.");
}

CaptureError CaptureError::noContent(const std::string& sentence) {
    return CaptureError(Kind::noContent, sentence, sentence);
}

CaptureError CaptureError::sharingStopped(const std::string& sentence) {
    return CaptureError(Kind::sharingStopped, sentence, sentence);
}

CaptureError CaptureError::permissionDenied() { return CaptureError(Kind::permissionDenied, {}, permissionSentence); }

std::string videoSizeText(long long width, long long height) {
    return "The video size " + std::to_string(width) + " \u00d7 " + std::to_string(height) + " can't be recorded.";
}

}  // namespace qm
