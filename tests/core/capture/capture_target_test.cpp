#include "core/capture/capture_target.hpp"

#include <gtest/gtest.h>

#include "core/capture/capture_error.hpp"

namespace qm {
namespace {

constexpr std::int64_t ownPid = 4242;

ShareableContent sampleContent() {
    ShareableContent c;
    c.displays = {{displayIDForOutputName("DP-1"), "DP-1", Rect2(0, 0, 1440, 900), 1},
                  {displayIDForOutputName("HDMI-1"), "HDMI-1", Rect2(1440, 0, 1920, 1080), 1}};
    c.windows = {
        {10, "Desktop", "Files", "nautilus", 77, Rect2(0, 0, 1440, 900), true},
        {11, "Home", "Files", "nautilus", 77, Rect2(100, 100, 600, 400), false},
        {20, "Editor", "Quillmere", "quillmere", ownPid, Rect2(50, 50, 800, 600), false},
        {21, "Recording", "Quillmere", "quillmere", ownPid, Rect2(600, 10, 200, 40), false},
        {30, "Terminal", "Terminal", "xterm", 99, Rect2(1500, 40, 700, 500), false},
    };
    return c;
}

// The recording panel (21), and the tray icon (77), which a tray's panel holds and so is
// never in the window list.
const OwnProcess own{ownPid, {21, 77}};

TEST(CaptureTarget, DisplayFallsBackToTheFirstDisplayAndReportsItsRealID) {
    ShareableContent c = sampleContent();
    c.displays.resize(1);
    const ResolvedTarget r = resolveCaptureTarget(c, CaptureTarget::display(12345), false, false, own);
    EXPECT_EQ(r.displayID, c.displays[0].displayID);
    EXPECT_EQ(r.pointSize, (Size2{1440, 900}));
    EXPECT_EQ(r.kind, RecordingManifest::SourceKind::display);
    EXPECT_FALSE(r.sourceRect);
}

TEST(CaptureTarget, AreaIsPlacedOnItsDisplay) {
    const ShareableContent c = sampleContent();
    const Rect2 rect(100, 50, 800, 600);
    const ResolvedTarget r =
        resolveCaptureTarget(c, CaptureTarget::area(c.displays[1].displayID, rect), false, false, own);
    EXPECT_EQ(r.globalOrigin, (Point2{1540, 50}));
    EXPECT_EQ(r.pointSize, (Size2{800, 600}));
    EXPECT_EQ(r.sourceRect, rect);
    EXPECT_EQ(r.kind, RecordingManifest::SourceKind::area);
}

TEST(CaptureTarget, WindowCarriesItsNamesAndMissingTargetsFail) {
    const ShareableContent c = sampleContent();
    const ResolvedTarget r = resolveCaptureTarget(c, CaptureTarget::window(30), false, false, own);
    EXPECT_EQ(r.filter.kind, ContentFilter::Kind::window);
    EXPECT_EQ(r.windowTitle, "Terminal");
    EXPECT_EQ(r.appName, "Terminal");
    EXPECT_EQ(r.globalOrigin, (Point2{1500, 40}));

    auto textOf = [&](const ShareableContent& content, const CaptureTarget& target) -> std::string {
        try {
            resolveCaptureTarget(content, target, false, false, own);
        } catch (const CaptureError& e) {
            return e.what();
        }
        return "resolved";
    };
    EXPECT_EQ(textOf(c, CaptureTarget::window(999)), "That window is no longer available.");
    EXPECT_EQ(textOf(ShareableContent{}, CaptureTarget::display(1)), "That display is no longer available.");
    EXPECT_EQ(textOf(c, CaptureTarget::device("phone")), "Device recordings don't use screen capture.");
}

TEST(CaptureTarget, DisplayFiltersLeaveOutOwnWindowsAndOptionallyDesktopIcons) {
    const ShareableContent c = sampleContent();
    struct Case {
        bool hideIcons, showOwn;
        std::set<std::uint32_t> excluded;
    };
    const Case cases[] = {
        {false, false, {20, 21, 77}},
        {true, false, {10, 20, 21, 77}},  // desktop icons go, the file browser window stays
        {false, true, {21, 77}},          // recording controls stay out when own windows are shown
        {true, true, {10, 21, 77}},
    };
    for (const auto& k : cases) {
        const ResolvedTarget r =
            resolveCaptureTarget(c, CaptureTarget::display(c.displays[0].displayID), k.hideIcons, k.showOwn, own);
        EXPECT_EQ(r.filter.excluded, k.excluded) << "hide=" << k.hideIcons << " show=" << k.showOwn;
    }
}

TEST(CaptureTarget, RefreshingAFilterHasNoFallback) {
    const ShareableContent c = sampleContent();
    EXPECT_THROW(displayFilter(c, 1, false, false, own), CaptureError);
    EXPECT_EQ(displayFilter(c, c.displays[1].displayID, false, true, own).excluded, (std::set<std::uint32_t>{21, 77}));
}

TEST(CaptureTarget, EqualityComparesTheCaseAndItsPayload) {
    EXPECT_NE(CaptureTarget::area(1, Rect2(0, 0, 10, 10)), CaptureTarget::area(1, Rect2(0, 0, 10.25, 10)));
    EXPECT_EQ(CaptureTarget::area(1, Rect2(0, 0, 10, 10)), CaptureTarget::area(1, Rect2(0, 0, 10, 10)));
    EXPECT_NE(CaptureTarget::display(3), CaptureTarget::window(3));
}

TEST(CaptureTarget, DisplayIdentifiersAreStableHashesOfTheOutputName) {
    EXPECT_EQ(displayIDForOutputName("DP-1"), displayIDForOutputName("DP-1"));
    EXPECT_NE(displayIDForOutputName("DP-1"), displayIDForOutputName("DP-2"));
    EXPECT_EQ(displayIDForOutputName(""), 2166136261u);
}

TEST(CaptureRequest, DeviceTargetsAlwaysRecordTheirSoundAtSixtyFrames) {
    CaptureRequest r;
    r.target = CaptureTarget::device("phone");
    r.systemAudio = SystemAudioChoice::off();
    r.frameRate = 24;
    EXPECT_TRUE(r.recordsSystemAudio());
    EXPECT_EQ(r.effectiveFrameRate(), 60);
    r.target = CaptureTarget::display(1);
    EXPECT_FALSE(r.recordsSystemAudio());
    EXPECT_EQ(r.effectiveFrameRate(), 24);
}

}  // namespace
}  // namespace qm
