#include "core/model/caption_settings.hpp"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(CaptionSettings, EmptyObjectReadsAsDefaults) {
    const CaptionSettings c = decodeFromText<CaptionSettings>("{}");
    EXPECT_EQ(c, CaptionSettings());
    EXPECT_FALSE(c.enabled);
    EXPECT_EQ(c.style, CaptionStyle::pill);
    EXPECT_EQ(c.position, OverlayPosition::automatic);
    EXPECT_EQ(c.maxWordsPerLine, 8);
    EXPECT_EQ(c.hints, "");
    EXPECT_FALSE(c.languageCode.has_value());
}

TEST(CaptionSettings, EachKeyFallsBackByItself) {
    const CaptionSettings c = decodeFromText<CaptionSettings>(
        R"({"enabled":"yes","maxWordsPerLine":5.5,"style":"highlight","position":"Top","hints":"Quillmere, FFmpeg"})");
    EXPECT_FALSE(c.enabled);
    EXPECT_EQ(c.maxWordsPerLine, 8);
    EXPECT_EQ(c.style, CaptionStyle::highlight);
    EXPECT_EQ(c.position, OverlayPosition::automatic);
    EXPECT_EQ(c.hints, "Quillmere, FFmpeg");
    EXPECT_EQ(decodeFromText<CaptionSettings>(R"({"maxWordsPerLine":12})").maxWordsPerLine, 12);
    EXPECT_EQ(decodeFromText<CaptionSettings>(R"({"position":"auto"})").position, OverlayPosition::automatic);
}

TEST(CaptionSettings, WritesLanguageOnlyWhenChosenAndRoundTrips) {
    const Json plain = encodeJson(CaptionSettings());
    EXPECT_EQ(plain.size(), 6u);
    EXPECT_EQ(plain.at("position"), "auto");
    EXPECT_TRUE(plain.at("maxWordsPerLine").is_number_integer());

    CaptionSettings c;
    c.enabled = true;
    c.size = 1.4;
    c.style = CaptionStyle::plain;
    c.position = OverlayPosition::bottom;
    c.maxWordsPerLine = 4;
    c.languageCode = "de-DE";
    c.hints = "Kubernetes";
    EXPECT_EQ(decodeFromText<CaptionSettings>(encodeToText(c)), c);
    EXPECT_EQ(allCases<CaptionStyle>(), (std::array{CaptionStyle::pill, CaptionStyle::plain, CaptionStyle::highlight}));
    EXPECT_EQ(allCases<OverlayPosition>(),
              (std::array{OverlayPosition::automatic, OverlayPosition::top, OverlayPosition::bottom}));
}

}  // namespace
}  // namespace qm
