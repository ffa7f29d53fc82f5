#include "core/model/segments.hpp"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(ZoomSegment, DecodesFromTimesAloneWithDefaults) {
    const ZoomSegment z = decodeFromText<ZoomSegment>(R"({"start":1,"end":3})");
    EXPECT_FALSE(z.id.isNil());
    EXPECT_EQ(z.range(), (TimeRange{1, 3}));
    EXPECT_EQ(z.mode, ZoomMode::automatic);
    EXPECT_EQ(z.style, ZoomStyle::classic);
    EXPECT_EQ(z.origin, ZoomOrigin::clicks);
    EXPECT_EQ(z.note, std::nullopt);
    EXPECT_EQ(z.level, 2);
    EXPECT_EQ(z.focus, (Point2{0.5, 0.5}));
    EXPECT_FALSE(z.instant);
    EXPECT_EQ(z.lensSize, 0.17);
    EXPECT_TRUE(z.isEnabled);
    EXPECT_EQ(z.clickCount, 0);
    EXPECT_FALSE(z.isUserEdited);
    EXPECT_EQ(z.elementRect, std::nullopt);

    const Json written = encodeJson(z);
    EXPECT_EQ(written.size(), 13u);
    EXPECT_FALSE(written.contains("note"));
    EXPECT_FALSE(written.contains("elementRect"));
    EXPECT_EQ(written["mode"], "auto");

    EXPECT_THROW(decodeFromText<ZoomSegment>(R"({"end":3})"), DecodeError);
    EXPECT_THROW(decodeFromText<ZoomSegment>(R"({"start":1})"), DecodeError);
}

TEST(ZoomSegment, UnknownOrMistypedValuesFallBack) {
    const ZoomSegment z = decodeFromText<ZoomSegment>(
        R"({"start":1,"end":3,"mode":"Manual","style":"lens","origin":"robot","level":"x","clickCount":2.5,)"
        R"("focus":{"x":0.2},"note":7,"elementRect":{"x":0,"y":0,"width":1,"height":1}})");
    EXPECT_EQ(z.mode, ZoomMode::automatic);
    EXPECT_EQ(z.style, ZoomStyle::lens);
    EXPECT_EQ(z.origin, ZoomOrigin::clicks);
    EXPECT_EQ(z.level, 2);
    EXPECT_EQ(z.clickCount, 0);
    EXPECT_EQ(z.focus, Point2::center);
    EXPECT_EQ(z.note, std::nullopt);
    EXPECT_EQ(z.elementRect, Rect2::unit);
}

TEST(ZoomSegment, RoundTripsWithOptionalsAndEnumCases) {
    ZoomSegment z{.start = 0.25, .end = 9.75, .mode = ZoomMode::manual, .style = ZoomStyle::lens,
                  .origin = ZoomOrigin::ai, .note = "the save button", .level = 3.3, .focus = {0.1, 0.9},
                  .instant = true, .lensSize = 0.3, .isEnabled = false, .clickCount = 4, .isUserEdited = true,
                  .elementRect = Rect2{0.1, 0.2, 0.3, 0.4}};
    EXPECT_EQ(decodeFromText<ZoomSegment>(encodeToText(z)), z);
    EXPECT_EQ(allCases<ZoomMode>(), (std::array{ZoomMode::automatic, ZoomMode::manual}));
    EXPECT_EQ(allCases<ZoomStyle>(), (std::array{ZoomStyle::classic, ZoomStyle::lens}));
    EXPECT_EQ(toString(ZoomOrigin::ai), "ai");
}

TEST(LayoutSegment, EveryKeyIsRequired) {
    const char* good = R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","start":1,"end":2,"layout":"split",)"
                       R"("splitCameraFraction":0.4})";
    const LayoutSegment l = decodeFromText<LayoutSegment>(good);
    EXPECT_EQ(l.layout, CameraLayout::split);
    EXPECT_EQ(l.splitCameraFraction, 0.4);
    EXPECT_EQ(decodeFromText<LayoutSegment>(encodeToText(l)), l);

    Json json = parseJsonText(good);
    for (const char* key : {"id", "start", "end", "layout", "splitCameraFraction"}) {
        Json missing = json;
        missing.erase(key);
        EXPECT_THROW(decodeJson<LayoutSegment>(missing), DecodeError) << key;
    }
    Json badLayout = json;
    badLayout["layout"] = "Split";
    EXPECT_THROW(decodeJson<LayoutSegment>(badLayout), DecodeError);
}

TEST(MaskSegment, DecodesFromTimesAloneWithDefaults) {
    const MaskSegment m = decodeFromText<MaskSegment>(R"({"start":0,"end":1})");
    EXPECT_EQ(m.kind, MaskKind::blur);
    EXPECT_EQ(m.rect, Rect2(0.35, 0.35, 0.3, 0.15));
    EXPECT_EQ(m.cornerRadius, 0.15);
    EXPECT_EQ(m.opacity, 0.65);
    EXPECT_EQ(m.blurRadius, 0.02);
    EXPECT_TRUE(m.isEnabled);
    EXPECT_TRUE(m.regions.empty());
    EXPECT_FALSE(m.isMoving());
    EXPECT_FALSE(m.isAutoRedaction);
    EXPECT_EQ(allCases<MaskKind>(), (std::array{MaskKind::blur, MaskKind::solid, MaskKind::highlight}));
}

TEST(MaskSegment, RegionsKeepFileOrderAndFailWholeOnABadKeyframe) {
    // A region read from a file keeps its stored order; the constructor sorts.
    const MaskSegment m = decodeFromText<MaskSegment>(
        R"({"start":0,"end":5,"regions":[{"keyframes":[{"t":3,"rect":{"x":0,"y":0,"width":1,"height":1}},)"
        R"({"t":1,"rect":{"x":0,"y":0,"width":1,"height":1}}],"label":null}]})");
    ASSERT_EQ(m.regions.size(), 1u);
    EXPECT_EQ(m.regions[0].keyframes[0].t, 3);
    EXPECT_EQ(m.regions[0].label, std::nullopt);

    // A label of the wrong type, or a keyframe without a rect, loses all regions.
    for (const char* text :
         {R"({"start":0,"end":5,"regions":[{"keyframes":[],"label":3}]})",
          R"({"start":0,"end":5,"regions":[{"keyframes":[{"t":1}]}]})", R"({"start":0,"end":5,"regions":[{}]})"}) {
        const MaskSegment bad = decodeFromText<MaskSegment>(text);
        EXPECT_TRUE(bad.regions.empty()) << text;
    }

    MaskSegment moving{.start = 1, .end = 2, .kind = MaskKind::highlight};
    moving.regions = {MaskRegion({{1, Rect2::unit}}, "email"), MaskRegion({}, std::nullopt)};
    const Json written = encodeJson(moving);
    EXPECT_EQ(written["regions"][0]["label"], "email");
    EXPECT_FALSE(written["regions"][1].contains("label"));
    EXPECT_EQ(decodeFromText<MaskSegment>(encodeToText(moving)), moving);
}

TEST(MaskRegion, ConstructorSortsStablyAndRectInterpolates) {
    const MaskRegion sorted({{3, {0.3, 0, 0, 0}}, {1, {0.1, 0, 0, 0}}, {2, {0.2, 0, 0, 0}}, {1, {0.15, 0, 0, 0}}});
    ASSERT_EQ(sorted.keyframes.size(), 4u);
    EXPECT_EQ(sorted.keyframes[0].rect.x, 0.1);
    EXPECT_EQ(sorted.keyframes[1].rect.x, 0.15);
    EXPECT_EQ(sorted.keyframes[2].t, 2);
    EXPECT_EQ(sorted.keyframes[3].t, 3);

    const MaskRegion region({{1, {0, 0, 0.1, 0.1}}, {3, {0.4, 0.2, 0.3, 0.1}}});
    const struct {
        double t;
        double x;
    } cases[] = {{0, 0}, {1, 0}, {2, 0.2}, {3, 0.4}, {5, 0.4}};
    for (const auto& c : cases) {
        const auto r = region.rectAt(c.t);
        ASSERT_TRUE(r);
        EXPECT_DOUBLE_EQ(r->x, c.x) << c.t;
    }
    EXPECT_DOUBLE_EQ(region.rectAt(2)->width, 0.2);
    EXPECT_EQ(MaskRegion().rectAt(1), std::nullopt);

    // Two keyframes at the same time: the step happens at that time, with no division by zero.
    const MaskRegion step({{1, {0, 0, 0, 0}}, {2, {0.5, 0, 0, 0}}, {2, {1, 0, 0, 0}}, {3, {1, 0, 0, 0}}});
    EXPECT_EQ(step.rectAt(2)->x, 1);
    EXPECT_DOUBLE_EQ(step.rectAt(1.5)->x, 0.25);
}

TEST(MaskSegment, RectsAtCapsAtEightAndSkipsEmptyRegions) {
    MaskSegment plain{.start = 0, .end = 1};
    EXPECT_EQ(plain.rectsAt(0.5), (std::vector<Rect2>{plain.rect}));

    MaskSegment empty = plain;
    empty.regions = {MaskRegion()};
    EXPECT_TRUE(empty.isMoving());
    EXPECT_TRUE(empty.rectsAt(0.5).empty());

    MaskSegment many = plain;
    many.regions.push_back(MaskRegion());
    for (int i = 0; i < 9; ++i) many.regions.push_back(MaskRegion({{0, {i * 0.1, 0, 0.1, 0.1}}}));
    const auto rects = many.rectsAt(0.5);
    ASSERT_EQ(rects.size(), MaskSegment::maxRects);
    EXPECT_EQ(rects[0].x, 0);
    EXPECT_DOUBLE_EQ(rects[7].x, 0.7);
}

}  // namespace
}  // namespace qm
