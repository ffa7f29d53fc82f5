#include "core/model/look_settings.hpp"

#include <gtest/gtest.h>

#include <unordered_set>

namespace qm {
namespace {

const GradientSpec kDefaultGradient{{0.36, 0.25, 0.98, 1}, {0.95, 0.35, 0.62, 1}, 135};

TEST(LookSettings, EmptyObjectsReadAsDefaults) {
    EXPECT_EQ(decodeFromText<LookSettings>("{}"), LookSettings());
    EXPECT_EQ(decodeFromText<BackgroundSettings>("{}"), BackgroundSettings());
    EXPECT_EQ(decodeFromText<ShadowSettings>("{}"), ShadowSettings());

    const LookSettings l;
    EXPECT_EQ(l.aspect, AspectMode::automatic);
    EXPECT_EQ(l.crop, Rect2::unit);
    EXPECT_EQ(l.padding, 0.08);
    EXPECT_EQ(l.cornerRadius, 0.018);
    EXPECT_EQ(l.insetColor, RGBA::white);
    EXPECT_EQ(l.defaultZoomLevel, 2.0);
    EXPECT_EQ(l.background.wallpaperID, "builtin:aurora");
    EXPECT_EQ(l.background.gradient, kDefaultGradient);
    EXPECT_EQ(l.background.color, RGBA(0.09, 0.09, 0.11, 1));
}

TEST(LookSettings, BadKeysFallBackOneByOne) {
    const LookSettings l = decodeFromText<LookSettings>(
        R"({"aspect":"Wide","padding":2,"cornerRadius":"round","alwaysZoomed":true,
            "cursor":{"size":3},"camera":[1],"unknown":1})");
    EXPECT_EQ(l.aspect, AspectMode::automatic);
    EXPECT_EQ(l.padding, 2);  // reading clamps nothing
    EXPECT_EQ(l.cornerRadius, 0.018);
    EXPECT_TRUE(l.alwaysZoomed);
    EXPECT_EQ(l.cursor.size, 3);
    EXPECT_EQ(l.camera, CameraSettings());

    EXPECT_EQ(decodeFromText<LookSettings>(R"({"aspect":"tall"})").aspect, AspectMode::tall);
    EXPECT_EQ(decodeFromText<LookSettings>(R"({"aspect":"auto","inset":0.05})").inset, 0.05);
}

TEST(LookSettings, BackgroundKeepsItsOtherKeysAndTheGradientIsAllOrNothing) {
    const BackgroundSettings kindOnly = decodeFromText<BackgroundSettings>(R"({"kind":"image"})");
    BackgroundSettings expected;
    expected.kind = BackgroundKind::image;
    EXPECT_EQ(kindOnly, expected);

    const BackgroundSettings noAngle = decodeFromText<BackgroundSettings>(
        R"({"gradient":{"start":{"r":1,"g":0,"b":0,"a":1},"end":{"r":0,"g":0,"b":1,"a":1}},"blur":0.4})");
    EXPECT_EQ(noAngle.gradient, kDefaultGradient);
    EXPECT_EQ(noAngle.blur, 0.4);

    const BackgroundSettings full = decodeFromText<BackgroundSettings>(
        R"({"gradient":{"start":{"r":1,"g":0,"b":0,"a":1},"end":{"r":0,"g":0,"b":1,"a":1},"angle":45}})");
    EXPECT_EQ(full.gradient, (GradientSpec{{1, 0, 0, 1}, {0, 0, 1, 1}, 45}));
    EXPECT_THROW(decodeFromText<GradientSpec>(R"({"start":{"r":1,"g":0,"b":0,"a":1}})"), DecodeError);

    const BackgroundSettings nullPath = decodeFromText<BackgroundSettings>(R"({"imagePath":null})");
    EXPECT_FALSE(nullPath.imagePath.has_value());
    EXPECT_FALSE(encodeJson(nullPath).contains("imagePath"));
    EXPECT_FALSE(decodeFromText<BackgroundSettings>(R"({"imagePath":3})").imagePath.has_value());

    const LookSettings notObject = decodeFromText<LookSettings>(R"({"background":"blue","shadow":false})");
    EXPECT_EQ(notObject.background, BackgroundSettings());
    EXPECT_EQ(notObject.shadow, ShadowSettings());
}

TEST(LookSettings, ShadowWithOnlyEnabledKeepsTheOtherDefaults) {
    const ShadowSettings s = decodeFromText<ShadowSettings>(R"({"enabled":false})");
    EXPECT_FALSE(s.enabled);
    EXPECT_EQ(s.angle, 90);
    EXPECT_EQ(s.distance, 0.012);
    EXPECT_EQ(s.softness, 0.035);
    EXPECT_EQ(s.opacity, 0.45);
}

TEST(LookSettings, WritesEveryKeyAndRoundTrips) {
    const Json json = encodeJson(LookSettings());
    EXPECT_EQ(json.size(), 13u);
    EXPECT_EQ(json.at("aspect"), "auto");
    EXPECT_EQ(json.at("background").size(), 5u);  // no imagePath
    EXPECT_EQ(json.at("shadow").size(), 5u);
    EXPECT_EQ(decodeJson<LookSettings>(json), LookSettings());

    LookSettings l;
    l.aspect = AspectMode::vertical;
    l.crop = {0.1, 0.2, 0.5, 0.6};
    l.background.kind = BackgroundKind::color;
    l.background.imagePath = "/tmp/picture.png";
    l.background.gradient.angle = 10;
    l.shadow.enabled = false;
    l.cursor.clickSoundID = "soft";
    l.camera.shape = CameraShape::source;
    l.animation.screenStyle = ScreenAnimationStyle::smooth;
    l.defaultZoomLevel = 3.5;
    EXPECT_EQ(decodeFromText<LookSettings>(encodeToText(l)), l);
}

TEST(LookSettings, AspectModeTable) {
    const struct {
        AspectMode mode;
        const char* stored;
        const char* title;
        std::optional<double> ratio;
    } rows[] = {
        {AspectMode::automatic, "auto", "Auto", std::nullopt},
        {AspectMode::wide, "wide", "Wide 16:9", 16.0 / 9.0},
        {AspectMode::vertical, "vertical", "Vertical 9:16", 9.0 / 16.0},
        {AspectMode::square, "square", "Square 1:1", 1.0},
        {AspectMode::classic, "classic", "Classic 4:3", 4.0 / 3.0},
        {AspectMode::tall, "tall", "Tall 3:4", 0.75},
    };
    const auto cases = allCases<AspectMode>();
    ASSERT_EQ(cases.size(), std::size(rows));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(cases[i], rows[i].mode);
        EXPECT_EQ(toString(rows[i].mode), rows[i].stored);
        EXPECT_EQ(title(rows[i].mode), rows[i].title);
        EXPECT_EQ(ratio(rows[i].mode), rows[i].ratio);
    }
    EXPECT_FALSE(fromString<AspectMode>("Tall").has_value());
    EXPECT_EQ(allCases<BackgroundKind>(), (std::array{BackgroundKind::wallpaper, BackgroundKind::gradient,
                                                      BackgroundKind::color, BackgroundKind::image}));
}

TEST(LookSettings, EqualGradientsHashAlike) {
    std::unordered_set<GradientSpec> set{kDefaultGradient, BackgroundSettings().gradient};
    EXPECT_EQ(set.size(), 1u);
    GradientSpec other = kDefaultGradient;
    other.angle = -0.0;
    GradientSpec zero = kDefaultGradient;
    zero.angle = 0.0;
    EXPECT_EQ(std::hash<GradientSpec>{}(other), std::hash<GradientSpec>{}(zero));
}

}  // namespace
}  // namespace qm
