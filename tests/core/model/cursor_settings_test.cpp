#include "core/model/cursor_settings.hpp"

#include <gtest/gtest.h>

#include "core/model/animation_settings.hpp"

namespace qm {
namespace {

TEST(CursorSettings, EmptyObjectReadsAsDefaults) {
    const CursorSettings c = decodeFromText<CursorSettings>("{}");
    EXPECT_EQ(c, CursorSettings());
    EXPECT_EQ(c.size, 1.5);
    EXPECT_EQ(c.clickEffect, ClickEffect::ripple);
    EXPECT_TRUE(c.optimizeTypes);
    EXPECT_EQ(c.clickEffectColor, RGBA(1, 1, 1, 0.9));
    EXPECT_FALSE(c.clickSoundID.has_value());
    EXPECT_EQ(decodeFromText<AnimationSettings>("{}"), AnimationSettings());
}

TEST(CursorSettings, EachKeyFallsBackByItself) {
    const struct {
        const char* text;
        ClickEffect effect;
        bool optimizeTypes;
        std::optional<std::string> sound;
        double idleDelay;
    } cases[] = {
        {R"({"clickEffect":"sparkle"})", ClickEffect::ripple, true, std::nullopt, 1.5},
        {R"({"clickEffect":"None"})", ClickEffect::ripple, true, std::nullopt, 1.5},
        {R"({"clickEffect":"none"})", ClickEffect::none, true, std::nullopt, 1.5},
        {R"({"optimizeTypes":false})", ClickEffect::ripple, false, std::nullopt, 1.5},
        {R"({"clickSoundID":null})", ClickEffect::ripple, true, std::nullopt, 1.5},
        {R"({"clickSoundID":7,"idleDelay":0})", ClickEffect::ripple, true, std::nullopt, 0},
        {R"({"clickSoundID":"tap","idleDelay":"2"})", ClickEffect::ripple, true, "tap", 1.5},
    };
    for (const auto& c : cases) {
        const CursorSettings s = decodeFromText<CursorSettings>(c.text);
        EXPECT_EQ(s.clickEffect, c.effect) << c.text;
        EXPECT_EQ(s.optimizeTypes, c.optimizeTypes) << c.text;
        EXPECT_EQ(s.clickSoundID, c.sound) << c.text;
        EXPECT_EQ(s.idleDelay, c.idleDelay) << c.text;
    }
}

TEST(CursorSettings, ColourMissingAComponentGivesTheWholeDefaultColour) {
    const CursorSettings s = decodeFromText<CursorSettings>(
        R"({"clickEffectColor":{"r":0,"g":0,"b":0},"clickEffectSize":3})");
    EXPECT_EQ(s.clickEffectColor, RGBA(1, 1, 1, 0.9));
    EXPECT_EQ(s.clickEffectSize, 3);
}

TEST(CursorSettings, WritesFifteenKeysWithoutSoundAndRoundTrips) {
    const Json json = encodeJson(CursorSettings());
    EXPECT_EQ(json.size(), 15u);
    EXPECT_FALSE(json.contains("clickSoundID"));
    EXPECT_EQ(decodeJson<CursorSettings>(json), CursorSettings());

    CursorSettings custom;
    custom.hidden = true;
    custom.size = 3.25;
    custom.type = CursorType::touch;
    custom.clickEffect = ClickEffect::circle;
    custom.clickEffectColor = {0.1, 0.2, 0.3, 0.4};
    custom.clickSoundID = "tap";
    custom.removeShakes = true;
    const Json written = encodeJson(custom);
    EXPECT_EQ(written.at("clickSoundID"), "tap");
    EXPECT_EQ(written.at("type"), "touch");
    EXPECT_EQ(decodeFromText<CursorSettings>(encodeJsonText(written)), custom);
}

TEST(CursorSettings, NotAnObjectFails) {
    EXPECT_THROW(decodeFromText<CursorSettings>("5"), DecodeError);
    EXPECT_THROW(decodeFromText<AnimationSettings>("[]"), DecodeError);
}

TEST(AnimationSettings, StylesReadAsRealCasesAndFallBackOnBadText) {
    const struct {
        const char* text;
        CursorAnimationStyle cursor;
        ScreenAnimationStyle screen;
    } cases[] = {
        {R"({"cursorStyle":"none"})", CursorAnimationStyle::none, ScreenAnimationStyle::focused},
        {R"({"cursorStyle":3})", CursorAnimationStyle::smooth, ScreenAnimationStyle::focused},
        {R"({"screenStyle":"Smooth"})", CursorAnimationStyle::smooth, ScreenAnimationStyle::focused},
        {R"({"screenStyle":"smooth","cursorStyle":"rapid"})", CursorAnimationStyle::rapid,
         ScreenAnimationStyle::smooth},
    };
    for (const auto& c : cases) {
        const AnimationSettings a = decodeFromText<AnimationSettings>(c.text);
        EXPECT_EQ(a.cursorStyle, c.cursor) << c.text;
        EXPECT_EQ(a.screenStyle, c.screen) << c.text;
    }
}

TEST(AnimationSettings, WritesEverythingAndRoundTrips) {
    AnimationSettings a;
    a.motionBlurEnabled = false;
    a.motionBlurStrength = 0.8;
    a.blurPan = 0;
    a.cursorStyle = CursorAnimationStyle::medium;
    const Json json = encodeJson(a);
    EXPECT_EQ(json.size(), 7u);
    EXPECT_EQ(json.at("cursorStyle"), "medium");
    EXPECT_EQ(decodeJson<AnimationSettings>(json), a);
}

TEST(CursorSettings, EnumerationsKeepTheirStoredStringsInOrder) {
    EXPECT_EQ(allCases<CursorType>(), (std::array{CursorType::system, CursorType::touch}));
    EXPECT_EQ(allCases<ClickEffect>(), (std::array{ClickEffect::none, ClickEffect::circle, ClickEffect::ripple}));
    EXPECT_EQ(allCases<CursorAnimationStyle>(),
              (std::array{CursorAnimationStyle::smooth, CursorAnimationStyle::medium, CursorAnimationStyle::rapid,
                          CursorAnimationStyle::none}));
    EXPECT_EQ(toString(ScreenAnimationStyle::focused), "focused");
    EXPECT_EQ(fromString<CursorType>("touch"), CursorType::touch);
    EXPECT_FALSE(fromString<CursorType>("Touch").has_value());
}

}  // namespace
}  // namespace qm
