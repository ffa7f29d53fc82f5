// The rules of the segment editors: header texts, chip labels, slider mappings, which edits
// merge into one undo step, and the fixed area that replaces a mask's moving areas.
#include <gtest/gtest.h>

#include "editor/segment_editors.hpp"
#include "editor_fixture.hpp"
#include "core/package/cursor_log.hpp"

namespace qm {
namespace {

using namespace qm::testing;
namespace SE = SegmentEditors;

class SegmentEditorRules : public ::testing::Test {
protected:
    void SetUp() override {
        PackageSpec spec;
        spec.duration = 60;
        rig.open(writePackage(folder.path(), spec));
        rig.settle();
    }
    EditorDocument& doc() { return *rig.doc; }
    const Uuid& firstClip() { return doc().project().clips.front().id; }
    std::size_t steps() { return doc().undoManager().undoCount(); }

    EditorTempFolder folder;
    DocumentRig rig;
};

TEST(SegmentTexts, LabelsAndMappings) {
    EXPECT_EQ(SE::speedChipLabel(1), "1x");
    EXPECT_EQ(SE::speedChipLabel(8), "8x");
    EXPECT_EQ(SE::speedChipLabel(1.2), "1.2x");
    EXPECT_EQ(SE::speedChipLabel(1.4), "1.4x");
    EXPECT_EQ(SE::volumeChipLabel(0), "Mute");
    EXPECT_EQ(SE::volumeChipLabel(0.5), "50%");
    EXPECT_EQ(SE::volumeChipLabel(1.5), "150%");
    EXPECT_EQ(SE::speedPresets().size(), 9u);

    EXPECT_DOUBLE_EQ(SE::roundedSpeed(2.437), 2.45);
    EXPECT_DOUBLE_EQ(SE::roundedSpeed(2.425), 2.45);  // half away from zero
    EXPECT_DOUBLE_EQ(SE::levelForFraction(0.3), 3.35);
    EXPECT_DOUBLE_EQ(SE::areaFraction(2), 0.5);
    EXPECT_DOUBLE_EQ(SE::areaFraction(0.001), 100);  // never divides by zero
    EXPECT_EQ(SE::areaLabel(0.5), "50% of frame \u00b7 2.0\u00d7");

    EXPECT_DOUBLE_EQ(SE::frameTime(10, 10.6), 10.3);
    EXPECT_DOUBLE_EQ(SE::frameTime(10, 14), 10.5);

    TypingSuggestion typing;
    typing.range = {10.0, 14.2};
    typing.keysPerSecond = 6.4;
    EXPECT_EQ(SE::typingSubtitle(typing), "4.2 s of typing at about 6 keys a second.");
    EXPECT_EQ(SE::movingAreasSubtitle(1), "Covers 1 area that moves with the content.");
    EXPECT_EQ(SE::movingAreasSubtitle(3), "Covers 3 areas that move with the content.");
    EXPECT_EQ(SE::positionsText(1), "1 position");
    EXPECT_EQ(SE::positionsText(4), "4 positions");
    EXPECT_EQ(SE::thousandthsText(0.02), "20");
    EXPECT_EQ(SE::layoutLabel(CameraLayout::screenOnly), "Screen only");

    ZoomSegment ai;
    EXPECT_EQ(SE::aiNoteText(ai), "Placed by AI");
    ai.note = "The save button";
    EXPECT_EQ(SE::aiNoteText(ai), "Placed by AI: The save button");
}

TEST_F(SegmentEditorRules, TheSpanTextAndWhereThePlayheadGoes) {
    EXPECT_EQ(SE::spanText(doc().project(), 4.5, 7.25), "0:04.50 \u2013 0:07.25");
    doc().edit("Cut", std::nullopt, [](Project& p) { p.removeSourceRanges({{20, 30}}); });
    EXPECT_EQ(SE::spanText(doc().project(), 21, 29), "On removed footage");
    EXPECT_EQ(SE::seekTarget(doc().project(), 21, 29, 5), std::nullopt);

    // A mask at output 20–30 s (source 30–40 after the cut).
    EXPECT_EQ(SE::seekTarget(doc().project(), 30, 40, 5), 20.5);
    EXPECT_EQ(SE::seekTarget(doc().project(), 30, 40, 25), std::nullopt);
    EXPECT_EQ(SE::seekTarget(doc().project(), 30, 40, 30), 20.5);  // the end is outside
    EXPECT_EQ(SE::seekTarget(doc().project(), 30, 30.6, 0), 20.3);  // shorter than a second: its middle
}

TEST_F(SegmentEditorRules, ClipSpeedFromTheSliderIsOneStepPerDragAndAChipIsItsOwn) {
    const Uuid id = firstClip();
    for (double v : {1.3, 1.9, 2.437}) {
        SE::setClipSpeed(doc(), id, v, true);
        rig.scheduler->advance(0.3);
    }
    EXPECT_DOUBLE_EQ(doc().project().clips.front().speed, 2.45);
    EXPECT_EQ(steps(), 1u);
    EXPECT_EQ(doc().undoManager().undoActionName(), "Set Speed");
    SE::setClipSpeed(doc(), id, 2, false);
    EXPECT_EQ(steps(), 2u);
    doc().undo();
    doc().undo();
    EXPECT_DOUBLE_EQ(doc().project().clips.front().speed, 1);

    // Apply to all: one step, none when every clip already has the speed.
    doc().edit("Cut", std::nullopt, [](Project& p) { p.splitAtOutput(10); });
    ASSERT_EQ(doc().project().clips.size(), 2u);
    SE::setClipSpeed(doc(), id, 1.5, false);
    const auto before = steps();
    SE::applySpeedToAll(doc(), 1.5);
    EXPECT_EQ(steps(), before + 1);
    for (const Clip& c : doc().project().clips) EXPECT_DOUBLE_EQ(c.speed, 1.5);
    SE::applySpeedToAll(doc(), 1.5);
    EXPECT_EQ(steps(), before + 1);

    SE::setClipVolume(doc(), id, 0);
    SE::setClipFlag(doc(), id, SE::ClipFlag::directCursor, true);
    EXPECT_EQ(doc().undoManager().undoActionName(), "Direct Cursor Path");
    EXPECT_EQ(doc().project().clips.front().volume, 0);
    EXPECT_TRUE(doc().project().clips.front().directCursor);
    EXPECT_FALSE(doc().project().clips.back().directCursor);
}

TEST_F(SegmentEditorRules, ZoomAreaAndApplyingTheSizeToTheZoomsOfOneStyle) {
    doc().addZoom(ZoomStyle::classic, 2);
    doc().addZoom(ZoomStyle::classic, 20);
    doc().addZoom(ZoomStyle::lens, 40);
    ASSERT_EQ(doc().project().zooms.size(), 3u);
    const Uuid first = doc().project().zooms[0].id;
    const auto before = steps();

    SE::setZoomFraction(doc(), first, 0.4);
    rig.scheduler->advance(0.5);
    SE::setZoomFraction(doc(), first, 0.3);
    EXPECT_DOUBLE_EQ(SE::findZoom(doc().project(), first)->level, 3.35);
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(doc().undoManager().undoActionName(), "Zoom Size");

    doc().edit("Mark", std::nullopt, [](Project& p) {
        for (auto& z : p.zooms) z.isUserEdited = false;
    });
    SE::applyZoomSizeToAll(doc(), first);
    EXPECT_EQ(doc().undoManager().undoActionName(), "Zoom Size for All");
    const auto& zooms = doc().project().zooms;
    EXPECT_DOUBLE_EQ(zooms[1].level, 3.35);
    EXPECT_FALSE(zooms[1].isUserEdited);
    EXPECT_NE(zooms[2].level, 3.35);  // the lens keeps its own size
    const auto after = steps();
    SE::applyZoomSizeToAll(doc(), first);
    EXPECT_EQ(steps(), after);

    SE::updateZoom(doc(), first, "Toggle Zoom", false, [](ZoomSegment& z) { z.isEnabled = !z.isEnabled; });
    EXPECT_FALSE(SE::findZoom(doc().project(), first)->isEnabled);
    doc().undo();
    EXPECT_TRUE(SE::findZoom(doc().project(), first)->isEnabled);

    ZoomSegment zoom;
    zoom.start = 10;
    zoom.end = 12;
    ClickEvent inside, atEnd;
    inside.t = 10;
    atEnd.t = 12;
    EXPECT_TRUE(SE::zoomHasClicks(zoom, {inside}));
    EXPECT_FALSE(SE::zoomHasClicks(zoom, {atEnd}));
}

TEST_F(SegmentEditorRules, AFixedAreaCoversEveryMovingAreaAndUndoBringsThemBack) {
    doc().addMask(MaskKind::blur, 10);
    ASSERT_EQ(doc().project().masks.size(), 1u);
    const Uuid id = doc().project().masks[0].id;
    doc().edit("Regions", std::nullopt, [&](Project& p) {
        p.updateMask(id, [](MaskSegment& m) {
            m.regions = {MaskRegion({{10, Rect2{0.1, 0.1, 0.2, 0.2}}}, "Email address"),
                         MaskRegion({{10, Rect2{0.5, 0.4, 0.1, 0.3}}, {11, Rect2{0.3, 0.3, 0.1, 0.1}}})};
            m.isAutoRedaction = true;
        });
    });
    const MaskSegment moving = *SE::findMask(doc().project(), id);
    SE::useFixedArea(doc(), id);
    const MaskSegment& fixed = *SE::findMask(doc().project(), id);
    EXPECT_NEAR(fixed.rect.x, 0.1, 1e-12);
    EXPECT_NEAR(fixed.rect.y, 0.1, 1e-12);
    EXPECT_NEAR(fixed.rect.width, 0.5, 1e-12);
    EXPECT_NEAR(fixed.rect.height, 0.6, 1e-12);
    EXPECT_TRUE(fixed.regions.empty());
    EXPECT_FALSE(fixed.isAutoRedaction);
    EXPECT_EQ(doc().undoManager().undoActionName(), "Fixed Mask Area");
    doc().undo();
    EXPECT_EQ(*SE::findMask(doc().project(), id), moving);

    // Regions without keyframes keep the rectangle.
    doc().edit("Empty", std::nullopt, [&](Project& p) { p.updateMask(id, [](MaskSegment& m) { m.regions = {MaskRegion{}}; }); });
    const Rect2 kept = SE::findMask(doc().project(), id)->rect;
    SE::useFixedArea(doc(), id);
    EXPECT_EQ(SE::findMask(doc().project(), id)->rect, kept);
    EXPECT_TRUE(SE::findMask(doc().project(), id)->regions.empty());
}

TEST_F(SegmentEditorRules, TheSameControlMergesPerMaskButNeverAcrossMasks) {
    doc().addMask(MaskKind::blur, 10);
    doc().addMask(MaskKind::blur, 30);
    const Uuid a = doc().project().masks[0].id, b = doc().project().masks[1].id;
    const auto before = steps();
    for (double r = 0.2; r <= 0.4; r += 0.05) {
        SE::updateMask(doc(), a, "Mask Corners", [r](MaskSegment& m) { m.cornerRadius = r; });
        rig.scheduler->advance(0.2);
    }
    EXPECT_EQ(steps(), before + 1);
    SE::updateMask(doc(), b, "Mask Corners", [](MaskSegment& m) { m.cornerRadius = 0.3; });
    EXPECT_EQ(steps(), before + 2);
    EXPECT_EQ(doc().undoManager().undoActionName(), "Mask Corners");
    doc().undo();
    doc().undo();
    EXPECT_DOUBLE_EQ(SE::findMask(doc().project(), a)->cornerRadius, 0.15);

    // Layout: a split share outside the allowed range is stored clamped.
    doc().addLayout(5);
    const Uuid l = doc().project().layouts[0].id;
    SE::setLayout(doc(), l, CameraLayout::split);
    SE::setSplitShare(doc(), l, 0.9);
    EXPECT_DOUBLE_EQ(SE::findLayout(doc().project(), l)->splitCameraFraction, 0.6);
    EXPECT_EQ(doc().undoManager().undoActionName(), "Split Size");
}

}  // namespace
}  // namespace qm
