#include "core/model/camera_settings.hpp"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(CameraSettings, EmptyObjectReadsAsDefaults) {
    const CameraSettings c = decodeFromText<CameraSettings>("{}");
    EXPECT_EQ(c, CameraSettings());
    EXPECT_EQ(c.position, CameraCorner::bottomRight);
    EXPECT_EQ(c.size, 0.22);
    EXPECT_EQ(c.roundness, 1.0);
    EXPECT_EQ(c.shape, CameraShape::square);
    EXPECT_TRUE(c.mirror);
    EXPECT_TRUE(c.shrinkDuringZoom);
    EXPECT_EQ(c.zoomSizeFactor, 0.65);
    EXPECT_EQ(c.defaultLayout, CameraLayout::overlay);
}

TEST(CameraSettings, EachKeyFallsBackByItself) {
    const struct {
        const char* text;
        CameraCorner position;
        Point2 customPosition;
        bool mirror;
        CameraLayout layout;
        CameraLook look;
        double size;
    } cases[] = {
        {R"({"mirror":false})", CameraCorner::bottomRight, {0.85, 0.8}, false, CameraLayout::overlay,
         CameraLook::none, 0.22},
        {R"({"position":"middle"})", CameraCorner::bottomRight, {0.85, 0.8}, true, CameraLayout::overlay,
         CameraLook::none, 0.22},
        {R"({"position":"custom"})", CameraCorner::custom, {0.85, 0.8}, true, CameraLayout::overlay,
         CameraLook::none, 0.22},
        {R"({"customPosition":{"x":0.1}})", CameraCorner::bottomRight, {0.85, 0.8}, true, CameraLayout::overlay,
         CameraLook::none, 0.22},
        {R"({"customPosition":{"x":0.1,"y":0.2}})", CameraCorner::bottomRight, {0.1, 0.2}, true,
         CameraLayout::overlay, CameraLook::none, 0.22},
        {R"({"defaultLayout":"screenOnly","look":"sepia"})", CameraCorner::bottomRight, {0.85, 0.8}, true,
         CameraLayout::screenOnly, CameraLook::none, 0.22},
        {R"({"look":"cinematic","size":"big"})", CameraCorner::bottomRight, {0.85, 0.8}, true,
         CameraLayout::overlay, CameraLook::cinematic, 0.22},
        {R"({"size":0.9})", CameraCorner::bottomRight, {0.85, 0.8}, true, CameraLayout::overlay, CameraLook::none,
         0.9},
    };
    for (const auto& c : cases) {
        const CameraSettings s = decodeFromText<CameraSettings>(c.text);
        EXPECT_EQ(s.position, c.position) << c.text;
        EXPECT_EQ(s.customPosition, c.customPosition) << c.text;
        EXPECT_EQ(s.mirror, c.mirror) << c.text;
        EXPECT_TRUE(s.shrinkDuringZoom) << c.text;
        EXPECT_EQ(s.defaultLayout, c.layout) << c.text;
        EXPECT_EQ(s.look, c.look) << c.text;
        EXPECT_EQ(s.size, c.size) << c.text;
    }
}

TEST(CameraSettings, WritesSixteenKeysAndRoundTrips) {
    const Json json = encodeJson(CameraSettings());
    EXPECT_EQ(json.size(), 16u);
    EXPECT_EQ(json.at("position"), "bottomRight");
    EXPECT_EQ(json.at("customPosition"), Json({{"x", 0.85}, {"y", 0.8}}));
    EXPECT_EQ(decodeJson<CameraSettings>(json), CameraSettings());

    CameraSettings c;
    c.hidden = true;
    c.position = CameraCorner::custom;
    c.customPosition = {0.25, 0.75};
    c.shape = CameraShape::fourThree;
    c.defaultLayout = CameraLayout::split;
    c.look = CameraLook::vivid;
    c.lookStrength = 0.4;
    c.sharpen = 0.3;
    c.faceTracking = true;
    EXPECT_EQ(decodeFromText<CameraSettings>(encodeToText(c)), c);
    EXPECT_THROW(decodeFromText<CameraSettings>(R"("camera")"), DecodeError);
}

TEST(CameraSettings, EnumerationsAndTitles) {
    EXPECT_EQ(allCases<CameraCorner>(), (std::array{CameraCorner::topLeft, CameraCorner::topRight,
                                                    CameraCorner::bottomLeft, CameraCorner::bottomRight,
                                                    CameraCorner::custom}));
    EXPECT_EQ(allCases<CameraShape>(), (std::array{CameraShape::square, CameraShape::fourThree, CameraShape::source}));
    EXPECT_EQ(allCases<CameraLook>(), (std::array{CameraLook::none, CameraLook::warm, CameraLook::cool,
                                                  CameraLook::vivid, CameraLook::mono, CameraLook::cinematic}));
    EXPECT_EQ(toString(CameraShape::fourThree), "fourThree");
    EXPECT_FALSE(fromString<CameraCorner>("TopLeft").has_value());
    const char* titles[] = {"Camera overlay", "Fullscreen camera", "Split screen", "Screen only"};
    const auto layouts = allCases<CameraLayout>();
    for (std::size_t i = 0; i < layouts.size(); ++i) EXPECT_EQ(title(layouts[i]), titles[i]);
}

}  // namespace
}  // namespace qm
