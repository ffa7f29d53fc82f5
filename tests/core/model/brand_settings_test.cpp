#include "core/model/brand_settings.hpp"

#include <gtest/gtest.h>

namespace qm {
namespace {

constexpr double kTolerance = 1e-12;

TEST(BrandSettings, IntroCurve) {
    BrandSettings b;
    b.introEnabled = true;
    b.introTitle = "Welcome";
    const struct {
        double t, alpha;
    } points[] = {{-1, 1}, {0, 1}, {2.0, 1}, {2.25, 0.5}, {2.5, 0}, {3, 0}};
    for (const auto& p : points) EXPECT_NEAR(b.introAlphaAt(p.t), p.alpha, kTolerance) << p.t;

    BrandSettings subtitleOnly = b;
    subtitleOnly.introTitle.clear();
    subtitleOnly.introSubtitle = " ";  // spaces are text
    EXPECT_EQ(subtitleOnly.introAlphaAt(1), 1);
    BrandSettings off = b;
    off.introEnabled = false;
    EXPECT_EQ(off.introAlphaAt(1), 0);
}

TEST(BrandSettings, OutroCurve) {
    BrandSettings b;
    b.outroEnabled = true;  // the default title "Thanks for watching"
    const struct {
        double t, alpha;
    } points[] = {{0, 0}, {57.4, 0}, {57.75, 0.5}, {58.0, 1}, {59, 1}, {60, 1}, {65, 1}};
    for (const auto& p : points) EXPECT_NEAR(b.outroAlphaAt(p.t, 60), p.alpha, kTolerance) << p.t;
    EXPECT_LT(b.outroAlphaAt(57.5, 60), kTolerance);

    BrandSettings empty = b;
    empty.outroTitle.clear();
    EXPECT_EQ(empty.outroAlphaAt(59, 60), 0);
}

TEST(BrandSettings, LowerThirdCurve) {
    BrandSettings b;
    b.lowerThirdEnabled = true;
    b.lowerThirdName = "Ada Lovelace";
    const struct {
        double t, progress;
    } points[] = {{0, 0},  {0.59, 0},    {0.775, 0.5}, {0.95, 1}, {2, 1},
                  {4.25, 1}, {4.425, 0.5}, {4.61, 0},  {10, 0}};
    for (const auto& p : points) EXPECT_NEAR(b.lowerThirdProgressAt(p.t), p.progress, kTolerance) << p.t;

    // An enabled intro with no text is never shown, yet still delays the lower third.
    BrandSettings delayed = b;
    delayed.introEnabled = true;
    EXPECT_EQ(delayed.introAlphaAt(1), 0);
    EXPECT_EQ(delayed.lowerThirdProgressAt(1), 0);
    EXPECT_EQ(delayed.lowerThirdProgressAt(3.09), 0);
    EXPECT_GT(delayed.lowerThirdProgressAt(3.2), 0);

    // Shorter than two ramps: the peak stays below 1.
    BrandSettings brief = b;
    brief.lowerThirdDuration = 0.5;
    EXPECT_LT(brief.lowerThirdProgressAt(0.85), 1);
    EXPECT_GT(brief.lowerThirdProgressAt(0.85), 0.5);

    BrandSettings nameless = b;
    nameless.lowerThirdName.clear();
    EXPECT_EQ(nameless.lowerThirdProgressAt(2), 0);
}

TEST(BrandSettings, EmptyObjectReadsAsDefaultsAndKeysFallBackByThemselves) {
    const BrandSettings b = decodeFromText<BrandSettings>("{}");
    EXPECT_EQ(b, BrandSettings());
    EXPECT_EQ(b.outroTitle, "Thanks for watching");
    EXPECT_EQ(b.watermarkCorner, CameraCorner::bottomLeft);
    EXPECT_EQ(b.font, BrandFont::rounded);
    EXPECT_EQ(b.color, RGBA(0.24, 0.86, 0.59, 1.0));

    const BrandSettings bad = decodeFromText<BrandSettings>(
        R"({"font":"comic","watermarkCorner":"middle","color":{"r":1,"g":0,"b":0},"watermarkPath":null,
            "introTitle":"Hello","lowerThirdStart":-2,"watermarkSize":0.5})");
    EXPECT_EQ(bad.font, BrandFont::rounded);
    EXPECT_EQ(bad.watermarkCorner, CameraCorner::bottomLeft);
    EXPECT_EQ(bad.color, BrandSettings().color);
    EXPECT_FALSE(bad.watermarkPath.has_value());
    EXPECT_EQ(bad.introTitle, "Hello");
    EXPECT_EQ(bad.lowerThirdStart, -2);
    EXPECT_EQ(bad.watermarkSize, 0.5);  // normalization, not reading, brings it into range
    EXPECT_THROW(decodeFromText<BrandSettings>("[]"), DecodeError);
}

TEST(BrandSettings, WritesEveryKeyButAnAbsentPathAndRoundTrips) {
    const Json plain = encodeJson(BrandSettings());
    EXPECT_EQ(plain.size(), 20u);
    EXPECT_FALSE(plain.contains("watermarkPath"));
    EXPECT_EQ(plain.at("font"), "rounded");
    EXPECT_EQ(plain.at("watermarkCorner"), "bottomLeft");

    BrandSettings b;
    b.color = {0.1, 0.2, 0.3, 1};
    b.font = BrandFont::mono;
    b.watermarkEnabled = true;
    b.watermarkPath = "/brand/logo.png";
    b.watermarkCorner = CameraCorner::topRight;
    b.introEnabled = true;
    b.introTitle = "Intro";
    b.outroSubtitle = "Bye";
    b.lowerThirdName = "Name";
    b.lowerThirdTitle = "Title";
    b.lowerThirdDuration = 6;
    EXPECT_EQ(decodeFromText<BrandSettings>(encodeToText(b)), b);
}

TEST(BrandSettings, FontTitles) {
    EXPECT_EQ(allCases<BrandFont>(), (std::array{BrandFont::system, BrandFont::rounded, BrandFont::serif, BrandFont::mono}));
    const char* titles[] = {"System", "Rounded", "Serif", "Mono"};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(title(allCases<BrandFont>()[i]), titles[i]);
    EXPECT_FALSE(fromString<BrandFont>("Mono").has_value());
}

}  // namespace
}  // namespace qm
