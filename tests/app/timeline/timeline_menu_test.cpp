// The timeline's context menus: which entries they offer and mark, and that each entry is
// one undoable edit of the item that was under the pointer.
#include <gtest/gtest.h>

#include "timeline_fixture.hpp"

namespace qm {
namespace {

using namespace qm::testing;

const TimelineMenuItem* find(const std::vector<TimelineMenuItem>& items, const std::string& title) {
    for (const auto& item : items)
        if (item.title == title && !item.separator) return &item;
    return nullptr;
}

std::vector<std::string> marked(const TimelineMenuItem& parent) {
    std::vector<std::string> out;
    for (const auto& item : parent.submenu)
        if (item.marked) out.push_back(item.title);
    return out;
}

TEST(TimelineMenu, ClipMenuMarksSpeedAndVolumeAndActsOnTheClipUnderThePointer) {
    TimelineRig t([](Project& p, PackageSpec&) {
        p.clips[0].speed = 1.5;
        p.clips[1].volume = 0;
    });
    // Clip 0 lasts 3.33 s at speed 1.5: output 0...3.33, clip 1 3.33...8.33.
    const double x0 = t.timeline->geometry.x(1), x1 = t.timeline->geometry.x(5);
    auto menu = t.timeline->contextMenu({x0, 80});
    EXPECT_EQ(t.doc().selection(), Selection::clip(t.project().clips[0].id));  // selected even if dismissed
    ASSERT_TRUE(find(menu, "Set speed"));
    EXPECT_EQ(marked(*find(menu, "Set speed")), std::vector<std::string>{"1.5×"});
    EXPECT_EQ(find(menu, "Set speed")->submenu.size(), 9u);
    EXPECT_EQ(find(menu, "Set speed")->submenu.front().title, "0.25×");
    EXPECT_EQ(find(menu, "Apply speed to all clips")->submenu.size(), 6u);
    EXPECT_TRUE(marked(*find(menu, "Apply speed to all clips")).empty());
    EXPECT_EQ(marked(*find(menu, "Set volume")), std::vector<std::string>{"100%"});
    ASSERT_TRUE(find(menu, "Hide mouse cursor"));
    ASSERT_TRUE(find(menu, "Disable smooth mouse movement"));
    EXPECT_TRUE(find(menu, "Remove")->enabled);

    menu = t.timeline->contextMenu({x1, 80});
    EXPECT_EQ(marked(*find(menu, "Set volume")), std::vector<std::string>{"Mute"});
    EXPECT_EQ(marked(*find(menu, "Set speed")), std::vector<std::string>{"1×"});

    // The entry acts on the clip it was built for, even after the selection moved on.
    const Uuid second = t.project().clips[1].id;
    t.doc().setSelection(Selection::none());
    for (const auto& item : find(menu, "Set speed")->submenu)
        if (item.title == "2×") item.action();
    EXPECT_EQ(t.project().clips[1].id, second);
    EXPECT_DOUBLE_EQ(t.project().clips[1].speed, 2);
    EXPECT_EQ(t.undoName(), "Set Speed");
    find(menu, "Hide mouse cursor")->action();
    EXPECT_TRUE(t.project().clips[1].hideCursor);
    EXPECT_EQ(t.undoName(), "Hide Cursor");
    find(menu, "Remove")->action();
    ASSERT_EQ(t.project().clips.size(), 1u);
    EXPECT_EQ(t.undoName(), "Remove Clip");
    EXPECT_EQ(t.undoCount(), 3u);

    menu = t.timeline->contextMenu({x0, 80});
    EXPECT_FALSE(find(menu, "Remove")->enabled);  // the last clip stays
}

TEST(TimelineMenu, SplitHereUsesThePointerTimeWhenTheMenuWasBuilt) {
    TimelineRig t;
    auto menu = t.timeline->contextMenu({374, 80});
    t.transport->time = 9;
    find(menu, "Split here")->action();
    ASSERT_EQ(t.project().clips.size(), 3u);
    EXPECT_NEAR(t.project().clips[0].sourceEnd, 2.5, 1e-9);
    EXPECT_EQ(t.undoName(), "Cut");
}

TEST(TimelineMenu, ZoomMenuLevelsModesAndNoStepForNoChange) {
    TimelineRig t([](Project& p, PackageSpec&) {
        p.zooms[0].level = 2.004;
        p.zooms[0].isUserEdited = true;
    });
    auto menu = t.timeline->contextMenu({324, 130});
    EXPECT_EQ(t.doc().selection(), Selection::zoom(t.zoomID));
    ASSERT_TRUE(find(menu, "Level"));
    EXPECT_EQ(marked(*find(menu, "Level")), std::vector<std::string>{"2x"});
    EXPECT_EQ(find(menu, "Level")->submenu.front().title, "1.25x");
    EXPECT_TRUE(find(menu, "Manual")->marked);
    EXPECT_FALSE(find(menu, "Auto")->marked);
    ASSERT_TRUE(find(menu, "Disable"));

    find(menu, "Manual")->action();  // already manual and user-edited
    EXPECT_EQ(t.undoCount(), 0u);
    find(menu, "Disable")->action();
    EXPECT_FALSE(t.project().zooms[0].isEnabled);
    EXPECT_EQ(t.undoName(), "Toggle Zoom");
    menu = t.timeline->contextMenu({324, 130});
    ASSERT_TRUE(find(menu, "Enable"));
    for (const auto& item : find(menu, "Level")->submenu)
        if (item.title == "3x") item.action();
    EXPECT_DOUBLE_EQ(t.project().zooms[0].level, 3);
    EXPECT_EQ(t.undoName(), "Zoom Level");

    // An empty place in the zoom row, or between rows: no menu, selection unchanged.
    const Selection before = t.doc().selection();
    EXPECT_TRUE(t.timeline->contextMenu({800, 130}).empty());
    EXPECT_TRUE(t.timeline->contextMenu({800, 154}).empty());
    EXPECT_TRUE(t.timeline->contextMenu({800, 290}).empty());
    EXPECT_EQ(t.doc().selection(), before);
}

TEST(TimelineMenu, ZoomModeOnAZoomNotYetEditedMarksIt) {
    TimelineRig t;
    auto menu = t.timeline->contextMenu({324, 130});
    find(menu, "Manual")->action();
    EXPECT_EQ(t.undoName(), "Zoom Mode");
    EXPECT_TRUE(t.project().zooms[0].isUserEdited);
}

TEST(TimelineMenu, LayoutMaskAndCalloutMenus) {
    Uuid layout, mask, callout;
    TimelineRig t([&](Project& p, PackageSpec& package) {
        package.camera = true;
        LayoutSegment l;
        l.start = 1;
        l.end = 3;
        layout = l.id;
        p.layouts = {l};
        MaskSegment m;
        m.start = 1;
        m.end = 3;
        mask = m.id;
        p.masks = {m};
        CalloutSegment c;
        c.start = 1;
        c.end = 3;
        c.kind = CalloutKind::label;
        callout = c.id;
        p.callouts = {c};
    });
    t.doc().setVisibleTracks({ExtraTrack::layouts, ExtraTrack::masks, ExtraTrack::callouts});
    ASSERT_EQ(t.timeline->rows().size(), 3u);

    auto menu = t.timeline->contextMenu({324, 175});
    EXPECT_EQ(t.doc().selection(), Selection::layout(layout));
    ASSERT_EQ(menu.size(), 6u);
    EXPECT_EQ(menu[2].title, "Split screen");
    menu[2].action();
    EXPECT_EQ(t.project().layouts[0].layout, CameraLayout::split);
    EXPECT_EQ(t.undoName(), "Layout");

    menu = t.timeline->contextMenu({324, 217});
    EXPECT_EQ(t.doc().selection(), Selection::mask(mask));
    ASSERT_EQ(menu.size(), 1u);
    menu[0].action();
    EXPECT_TRUE(t.project().masks.empty());
    EXPECT_EQ(t.undoName(), "Remove Mask");

    menu = t.timeline->contextMenu({324, 259});
    EXPECT_EQ(t.doc().selection(), Selection::callout(callout));
    ASSERT_TRUE(find(menu, "Label"));
    EXPECT_TRUE(find(menu, "Label")->marked);
    EXPECT_FALSE(find(menu, "Step badge")->marked);
    find(menu, "Box")->action();
    EXPECT_EQ(t.project().callouts[0].kind, CalloutKind::box);
    EXPECT_EQ(t.undoName(), "Callout Type");
}

TEST(TimelineMenu, KeystrokeMenuHidesEveryPressOfTheCombination) {
    TimelineRig t;
    t.doc().setVisibleTracks({ExtraTrack::keystrokes});
    const auto chip = t.timeline->keystrokeChips().front();
    const double x = t.timeline->geometry.x(chip.start);
    // 70 points right of the chip's start still opens its menu (taken as 80 points wide).
    auto menu = t.timeline->contextMenu({x + 70, 175});
    ASSERT_EQ(menu.size(), 2u);
    EXPECT_EQ(menu[0].title, "Disable all \u201C" + chip.label + "\u201D shortcuts");
    EXPECT_EQ(menu[1].title, "Enable all \u201C" + chip.label + "\u201D shortcuts");
    const Project before = t.project();
    menu[0].action();
    EXPECT_TRUE(t.project().keystrokes.disabledCombos.contains(chip.combo));
    EXPECT_EQ(t.undoName(), "Disable Shortcut");
    menu[1].action();
    EXPECT_EQ(t.project(), before);
    EXPECT_EQ(t.undoCount(), 2u);
    menu[1].action();  // already enabled: no step
    EXPECT_EQ(t.undoCount(), 2u);
    EXPECT_TRUE(t.timeline->contextMenu({x + 90, 175}).empty());
}

TEST(TimelineMenu, FlagMenuHidesTheFlag) {
    TimelineRig t([](Project&, PackageSpec& package) { package.flags = {2.0, 6.0}; });
    EXPECT_TRUE(t.timeline->contextMenu({333, 15}).empty());  // 9 points away
    EXPECT_TRUE(t.timeline->contextMenu({t.timeline->geometry.x(5), 15}).empty());  // 6 s is removed
    auto menu = t.timeline->contextMenu({329, 15});
    ASSERT_EQ(menu.size(), 1u);
    EXPECT_EQ(menu[0].title, "Delete Flag");
    menu[0].action();
    EXPECT_EQ(t.project().hiddenFlags, std::vector<double>{2.0});
    EXPECT_EQ(t.undoName(), "Delete Flag");
    EXPECT_TRUE(t.timeline->contextMenu({329, 15}).empty());
}

}  // namespace
}  // namespace qm
