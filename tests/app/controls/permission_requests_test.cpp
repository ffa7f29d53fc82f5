// Permission states from the services that work.
#include <gtest/gtest.h>

#include "app/controls/permission_requests.hpp"

namespace qm {
namespace {

PermissionProbes probes(bool x, bool sound, bool bus, bool cameraRefused) {
    return {[x] { return x; }, [sound] { return sound; }, [bus] { return bus; }, [cameraRefused] { return cameraRefused; }};
}

TEST(PermissionRequests, EachPaneIsGrantedWhenItsServiceWorks) {
    const PermissionProbes working = probes(true, true, true, false);
    for (PrivacyPane pane : {PrivacyPane::screenCapture, PrivacyPane::camera, PrivacyPane::microphone, PrivacyPane::accessibility})
        EXPECT_EQ(permissionState(pane, working), (PermissionState{true, {}}));

    const PermissionProbes broken = probes(false, false, false, true);
    struct Case {
        PrivacyPane pane;
        const char* says;
    };
    for (const Case& c : {Case{PrivacyPane::screenCapture, "no X session"}, Case{PrivacyPane::microphone, "No PulseAudio server"},
                          Case{PrivacyPane::accessibility, "accessibility bus is not running"},
                          Case{PrivacyPane::camera, "may not open the camera"}}) {
        const PermissionState state = permissionState(c.pane, broken);
        EXPECT_FALSE(state.granted);
        EXPECT_NE(state.missing.find(c.says), std::string::npos) << state.missing;
    }
    // A probe that was never given counts as a service that does not work.
    EXPECT_FALSE(permissionState(PrivacyPane::microphone, PermissionProbes{}).granted);
}

TEST(PermissionRequests, RefusalsExplainThemselvesAndGrantsStayQuiet) {
    std::vector<std::string> said;
    const auto explain = [&](const std::string& text) { said.push_back(text); };
    EXPECT_TRUE(requestMicrophoneAccess(probes(true, true, true, false), explain));
    EXPECT_TRUE(requestCameraAccess(probes(true, true, true, false), explain));
    EXPECT_TRUE(said.empty());
    EXPECT_FALSE(requestMicrophoneAccess(probes(true, false, true, false), explain));
    EXPECT_FALSE(requestCameraAccess(probes(true, true, true, true), explain));
    ASSERT_EQ(said.size(), 2u);
}

}  // namespace
}  // namespace qm
