// Restore tokens of the desktop's screen sharing: one per kind of source, and only UUID text
// is ever offered back to the portal.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/capture/screen_share.hpp"
#include "core/settings/user_defaults.hpp"

namespace qm {
namespace {

TEST(ScreenShareTest, WindowTakesShareAWindowAndEveryOtherTakeAScreen) {
    EXPECT_EQ(screenShareKindFor(CaptureTarget::window(1)), ScreenShareKind::window);
    EXPECT_EQ(screenShareKindFor(CaptureTarget::display(1)), ScreenShareKind::screen);
    EXPECT_EQ(screenShareKindFor(CaptureTarget::area(1, Rect2{0, 0, 10, 10})), ScreenShareKind::screen);
    EXPECT_STRNE(restoreTokenKey(ScreenShareKind::screen), restoreTokenKey(ScreenShareKind::window));
    EXPECT_STREQ(restoreTokenKey(ScreenShareKind::screen), "screenCastRestoreToken");
}

TEST(ScreenShareTest, OnlyUuidTextIsAWellFormedToken) {
    struct Case {
        const char* token;
        bool wellFormed;
    };
    const Case cases[] = {
        {"0f8fad5b-d9cb-469f-a165-70867728950e", true},
        {"0F8FAD5B-D9CB-469F-A165-70867728950E", true},
        {"", false},
        {"not-a-token", false},
        {"0f8fad5b-d9cb-469f-a165-70867728950", false},     // one digit short
        {"0f8fad5b-d9cb-469f-a165-70867728950ee", false},   // one too many
        {"0f8fad5bdd9cb-469f-a165-70867728950e", false},    // a dash missing
        {"0f8fad5b-d9cb-469f-a165-70867728950g", false},    // not a hex digit
        {" 0f8fad5b-d9cb-469f-a165-70867728950", false},    // padded
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isWellFormedRestoreToken(c.token), c.wellFormed) << c.token;
        EXPECT_EQ(shareChoiceFor(c.token), c.wellFormed ? ShareChoice::restoresLast : ShareChoice::asks) << c.token;
    }
}

TEST(ScreenShareTest, ChoosingAgainForgetsBothKindsAndNothingElse) {
    const std::filesystem::path file = std::filesystem::path(testing::TempDir()) / "screen-share-settings.json";
    std::filesystem::remove(file);
    UserDefaults defaults(file);
    defaults.set("screenCastRestoreToken", Json("0f8fad5b-d9cb-469f-a165-70867728950e"));
    defaults.set("screenCastWindowRestoreToken", Json("garbage"));
    defaults.set("frameRate", Json(30));
    EXPECT_EQ(storedShareChoice(defaults, ScreenShareKind::screen), ShareChoice::restoresLast);
    // A token the portal would refuse restores nothing: the desktop asks.
    EXPECT_EQ(storedShareChoice(defaults, ScreenShareKind::window), ShareChoice::asks);
    forgetShareChoices(defaults);
    EXPECT_EQ(storedShareChoice(defaults, ScreenShareKind::screen), ShareChoice::asks);
    EXPECT_FALSE(defaults.contains("screenCastRestoreToken"));
    EXPECT_FALSE(defaults.contains("screenCastWindowRestoreToken"));
    EXPECT_EQ(defaults.integer("frameRate"), 30);
    // Read back from the file: forgotten there too.
    UserDefaults reread(file);
    EXPECT_FALSE(reread.contains("screenCastRestoreToken"));
    std::filesystem::remove(file);
}

}  // namespace
}  // namespace qm
