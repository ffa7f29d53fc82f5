#include "core/capture/capture_error.hpp"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(CaptureError, SentencesJoinTheirPartsExactly) {
    struct Case {
        CaptureError error;
        std::string text;
    };
    const Case cases[] = {
        {CaptureError::targetNotFound("That window"), "That window is no longer available."},
        {CaptureError::encoderSetup("The encoder rejected these settings."),
         "Could not set up the video encoder. The encoder rejected these settings."},
        {CaptureError::encoderSetup(videoSizeText(16385, 1080)),
         "Could not set up the video encoder. The video size 16385 \u00d7 1080 can't be recorded."},
        {CaptureError::noContent(""), ""},
        {CaptureError::noContent("Device recordings don't use screen capture."),
         "Device recordings don't use screen capture."},
    };
    for (const auto& c : cases) EXPECT_EQ(std::string(c.error.what()), c.text);
}

TEST(CaptureError, PermissionDeniedSaysAnX11SessionIsNeeded) {
    const CaptureError e = CaptureError::permissionDenied();
    EXPECT_EQ(e.kind(), CaptureError::Kind::permissionDenied);
    EXPECT_NE(std::string(e.what()).find("X11 session"), std::string::npos);
}

}  // namespace
}  // namespace qm
