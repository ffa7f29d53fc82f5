// Captions, keystroke labels and the brand overlays: which line and label show, their fades
// and places, the watermark's corner and its giving way to title cards, and rendered frames
// where each lands where it should.
#include <gtest/gtest.h>

#include "render/brand_layer.hpp"
#include "render/overlay_records.hpp"
#include "render/text_layer.hpp"
#include "overlay_test_support.hpp"

namespace qm {
namespace {

using testing::near;
using testing::OverlayPackage;
using testing::Pixel;
using testing::pixelAt;

CaptionLine lineOf(std::int64_t id, double start, double end, std::vector<double> wordStarts = {}) {
    CaptionLine line;
    line.id = id;
    line.start = start;
    line.end = end;
    for (double s : wordStarts) line.words.push_back({"word", s, s + 0.2});
    line.text = "one two three";
    return line;
}

TEST(TextLayer, TheLaterStartingLineWinsAndGapsShowNothing) {
    const std::vector<CaptionLine> lines{lineOf(0, 1, 4), lineOf(1, 2, 3), lineOf(2, 5, 6)};
    EXPECT_EQ(captionLineAt(lines, 1.5)->id, 0);
    EXPECT_EQ(captionLineAt(lines, 2.5)->id, 1);
    EXPECT_EQ(captionLineAt(lines, 3.5), nullptr);  // the later line has ended
    EXPECT_EQ(captionLineAt(lines, 4.5), nullptr);
    EXPECT_EQ(captionLineAt(lines, 0.5), nullptr);
    EXPECT_EQ(captionLineAt(lines, 5.0)->id, 2);
}

TEST(TextLayer, KeystrokeLabelsCountRepeats) {
    DisplayedKeystroke keystroke;
    keystroke.label = "Ctrl+S";
    EXPECT_EQ(keystrokeText(keystroke), "Ctrl+S");
    keystroke.count = 3;
    EXPECT_EQ(keystrokeText(keystroke), "Ctrl+S \u00D73");
}

class TextPlanTest : public ::testing::Test {
protected:
    OverlayPackage package;
    Project project = testing::plainProject();

    RenderScene sceneOf(std::vector<CaptionLine> captions, std::vector<DisplayedKeystroke> keystrokes = {}) {
        project.captions.enabled = true;
        RenderScene scene = package.scene(project, testing::restingTrack(10));
        scene.captions = std::move(captions);
        scene.keystrokes = std::move(keystrokes);
        return scene;
    }
};

TEST_F(TextPlanTest, CaptionsFadeInHighlightAndShrinkToFit) {
    project.captions.style = CaptionStyle::highlight;
    const RenderScene scene = sceneOf({lineOf(0, 1, 4, {1.5, 2.0, 2.5})});
    const FramePlan plan = testing::planOf(scene, 1.04, 400, 300);
    auto caption = captionPlan(scene, plan, 1.04, testing::fixedTextSprites(200, 30));
    ASSERT_TRUE(caption);
    EXPECT_NEAR(caption->opacity, 0.5, 1e-9);
    EXPECT_EQ(caption->activeWord, 0);  // no word has started yet
    EXPECT_EQ(captionPlan(scene, plan, 2.1, testing::fixedTextSprites(200, 30))->activeWord, 1);
    // Bottom of the landscape canvas: its bottom edge at 92 % of the height, centred.
    EXPECT_NEAR(caption->rect.maxY(), 0.92 * 300, 1e-9);
    EXPECT_NEAR(caption->rect.x, 100, 1e-9);
    // A line a little wider than 92 % of the canvas is asked for again, smaller; one far
    // wider is asked for at its normal size, cut to the room there is.
    for (const double perPixel : {40.0, 400.0}) {
        std::vector<std::pair<double, double>> asked;  // size, widest
        auto proportional = [&](const std::string&, TextSpriteCache::Style, double px, double widest) {
            asked.emplace_back(px, widest);
            const double width = widest > 0 ? std::min(perPixel * px, widest) : perPixel * px;
            return std::optional<TextSpriteCache::Sprite>(TextSpriteCache::Sprite{nullptr, width, px, nullptr});
        };
        caption = captionPlan(scene, plan, 2, proportional);
        ASSERT_TRUE(caption);
        ASSERT_EQ(asked.size(), 2u);
        EXPECT_NEAR(asked[0].first, 0.042 * 300, 1e-9);
        EXPECT_EQ(asked[0].second, 0);
        EXPECT_NEAR(caption->rect.width, 0.92 * 400, 1e-9);
        if (perPixel == 40.0) {
            EXPECT_EQ(asked[1].second, 0) << "shrunk";
            EXPECT_LT(caption->rect.height, 0.042 * 300);
        } else {
            EXPECT_NEAR(asked[1].second, 0.92 * 400, 1e-9) << "cut";
            EXPECT_NEAR(caption->rect.height, 0.042 * 300, 1e-9);
        }
    }
}

TEST_F(TextPlanTest, PortraitCaptionsSitHighUnlessTheBubbleIsThere) {
    const RenderScene scene = sceneOf({lineOf(0, 1, 4)});
    FramePlan plan = testing::planOf(scene, 2, 300, 500);
    auto caption = captionPlan(scene, plan, 2, testing::fixedTextSprites(200, 30));
    EXPECT_NEAR(caption->rect.y, 0.7 * 500, 1e-9);
    plan.layout.camera = CameraPlacement{{100, 330, 150, 150}, 20, 1, false};
    caption = captionPlan(scene, plan, 2, testing::fixedTextSprites(200, 30));
    EXPECT_NEAR(caption->rect.y, 330 - 30 - 0.015 * 300, 1e-9);
    plan.layout.camera->isFullBleed = true;
    caption = captionPlan(scene, plan, 2, testing::fixedTextSprites(200, 30));
    EXPECT_NEAR(caption->rect.y, 0.7 * 500, 1e-9);
}

TEST_F(TextPlanTest, KeystrokeLabelsFadeAndSitAboveTheCaption) {
    project.keystrokes.enabled = true;
    DisplayedKeystroke keystroke;
    keystroke.label = "Ctrl+K";
    keystroke.start = 1;
    keystroke.end = 3;
    const RenderScene scene = sceneOf({}, {keystroke});
    const FramePlan plan = testing::planOf(scene, 2, 400, 300);
    auto draw = keystrokeDraw(scene, plan, 2, std::nullopt, testing::fixedTextSprites(80, 24));
    ASSERT_TRUE(draw);
    EXPECT_EQ(draw->quadRect(), (Rect2{160, 0.86 * 300 - 24, 80, 24}));
    draw = keystrokeDraw(scene, plan, 2, 240.0, testing::fixedTextSprites(80, 24));
    EXPECT_NEAR(draw->quad.originY, 240 - 24 - 4.5, 1e-4);
    EXPECT_FLOAT_EQ(keystrokeDraw(scene, plan, 1.06, std::nullopt, testing::fixedTextSprites(80, 24))
                        ->recordAs<SpriteRecord>()
                        .opacity,
                    0.5f);
    EXPECT_FLOAT_EQ(keystrokeDraw(scene, plan, 2.9, std::nullopt, testing::fixedTextSprites(80, 24))
                        ->recordAs<SpriteRecord>()
                        .opacity,
                    0.5f);
    EXPECT_FALSE(keystrokeDraw(scene, plan, 3, std::nullopt, testing::fixedTextSprites(80, 24)));
}

TEST(BrandLayer, TheWatermarkTakesItsCornerAndStepsAroundTheBubble) {
    BrandSettings brand;
    const Size2 size{40, 20};
    const double g = 0.035 * 300;
    brand.watermarkCorner = CameraCorner::topLeft;
    EXPECT_EQ(watermarkRect(brand, size, std::nullopt, 400, 300), (Rect2{g, g, 40, 20}));
    brand.watermarkCorner = CameraCorner::bottomRight;
    const Rect2 corner = watermarkRect(brand, size, std::nullopt, 400, 300);
    EXPECT_EQ(corner, (Rect2{400 - g - 40, 300 - g - 20, 40, 20}));
    brand.watermarkCorner = CameraCorner::custom;
    EXPECT_EQ(watermarkRect(brand, size, std::nullopt, 400, 300), corner);
    // A bubble in the same corner pushes it up, above the bubble.
    const CameraPlacement bubble{{300, 180, 90, 90}, 20, 1, false};
    EXPECT_NEAR(watermarkRect(brand, size, bubble, 400, 300).y, 180 - 20 - 0.4 * g, 1e-9);
    brand.watermarkCorner = CameraCorner::topRight;
    const CameraPlacement upper{{300, 5, 90, 90}, 20, 1, false};
    EXPECT_NEAR(watermarkRect(brand, size, upper, 400, 300).y, 95 + 0.4 * g, 1e-9);
}

class BrandPlanTest : public ::testing::Test {
protected:
    OverlayPackage package;
    Project project = testing::plainProject();
    testing::TempFolder files;

    std::vector<LayerDraw> drawsAt(double time) {
        const RenderScene scene = package.scene(project, testing::restingTrack(10));
        return brandDraws(scene, testing::planOf(scene, time, 400, 300), time, testing::fixedOverlaySprites(100, 50),
                          nullptr);
    }
};

TEST_F(BrandPlanTest, TheWatermarkGivesWayToTitleCards) {
    const auto mark = files.path() / "mark.png";
    writeFileAtomically(mark, "not read by the fixed sprites");
    project.brand.watermarkEnabled = true;
    project.brand.watermarkPath = mark.string();
    project.brand.introEnabled = true;
    project.brand.introTitle = "Welcome";
    project.brand.introDuration = 2.5;
    // While the intro shows fully there is no watermark: the veil, the bar and the title.
    auto draws = drawsAt(1.0);
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].pipeline, "dim_fs");
    EXPECT_FLOAT_EQ(draws[0].recordAs<MaskRecord>().opacity, 0.35f);
    EXPECT_EQ(draws[1].pipeline, "stroke_fs");
    EXPECT_EQ(draws[2].pipeline, "sprite_fs");
    // Half-way through the intro's fade the watermark is back at half its opacity.
    draws = drawsAt(2.25);
    ASSERT_EQ(draws.size(), 4u);
    EXPECT_NEAR(draws[0].recordAs<SpriteRecord>().opacity, 0.5 * 0.85, 1e-6);
    // Its longer side is the box size, S × watermarkSize.
    EXPECT_NEAR(draws[0].quad.width, 300 * 0.07, 1e-4);
    EXPECT_NEAR(draws[0].quad.height, 300 * 0.07 / 2, 1e-4);
    // The title rises into place as it fades in.
    EXPECT_NEAR(draws[3].quad.originY, (300 - 50) / 2.0 + 0.5 * 0.015 * 300, 1e-4);
    // After the intro only the watermark.
    EXPECT_EQ(drawsAt(3).size(), 1u);
}

TEST_F(BrandPlanTest, ACardWithoutATitleStillDrawsItsVeilAndBar) {
    project.brand.outroEnabled = true;
    project.brand.outroTitle = "";
    project.brand.outroSubtitle = "See you";
    auto draws = drawsAt(9.9);
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[1].pipeline, "stroke_fs");
    const StrokeRecord bar = draws[1].recordAs<StrokeRecord>();
    EXPECT_FLOAT_EQ(bar.size[0], static_cast<float>(0.06 * 300));
    EXPECT_FLOAT_EQ(bar.lineWidth, 3.0f);  // max(0.007 × 300, 3)
    EXPECT_FLOAT_EQ(bar.cornerRadius, 1.5f);
}

TEST_F(BrandPlanTest, TheLowerThirdSlidesInAboveALowBubble) {
    project.brand.lowerThirdEnabled = true;
    project.brand.lowerThirdName = "Ada";
    project.brand.lowerThirdStart = 1;
    const RenderScene scene = package.scene(project, testing::restingTrack(10));
    FramePlan plan = testing::planOf(scene, 3, 400, 300);
    auto draws = brandDraws(scene, plan, 3, testing::fixedOverlaySprites(100, 50), nullptr);
    ASSERT_EQ(draws.size(), 1u);
    const double g = 0.035 * 300;
    EXPECT_NEAR(draws[0].quad.originX, 0.6 * g, 1e-4);
    EXPECT_NEAR(draws[0].quad.originY, 300 - g - 50, 1e-4);
    plan.layout.camera = CameraPlacement{{10, 200, 90, 90}, 20, 1, false};
    draws = brandDraws(scene, plan, 3, testing::fixedOverlaySprites(100, 50), nullptr);
    EXPECT_NEAR(draws[0].quad.originY, 150, 1e-9);
    // Early in its rise it is further left and fainter.
    draws = brandDraws(scene, plan, 1.1, testing::fixedOverlaySprites(100, 50), nullptr);
    const double p = scene.project.brand.lowerThirdProgressAt(1.1);
    ASSERT_GT(p, 0.001);
    EXPECT_NEAR(draws[0].quad.originX, 0.6 * g - (1 - p) * 0.05 * 300, 1e-4);
}

// ---- Rendered frames ---------------------------------------------------------------------------

class TextBrandRenderTest : public ::testing::Test {
protected:
    static constexpr int W = 480, H = 270;
    OverlayPackage package;
    Project project = testing::plainProject();

    QImage render(const RenderScene& scene, double time) {
        Compositor compositor(testing::context(), RenderQuality::performance, package.package().url);
        auto image = compositor.renderImage(scene, time, W, H, testing::solidPicture(640, 360, 200, 200, 200));
        EXPECT_TRUE(image);
        return image ? *image : QImage();
    }
};

TEST_F(TextBrandRenderTest, CaptionAndKeystrokeLandAtTheirPlaces) {
    QM_REQUIRE_GPU();
    const QImage bare = render(package.scene(project, testing::restingTrack(10)), 2);
    project.captions.enabled = true;
    project.captions.position = OverlayPosition::bottom;
    project.keystrokes.enabled = true;
    RenderScene scene = package.scene(project, testing::restingTrack(10));
    scene.captions = {lineOf(0, 1, 4)};
    DisplayedKeystroke keystroke;
    keystroke.label = "Ctrl+K";
    keystroke.start = 1;
    keystroke.end = 3;
    const QImage withCaption = render(scene, 2);
    const Rect2 captionArea = testing::changedArea(withCaption, bare, 6);
    ASSERT_GT(captionArea.width, 10);
    EXPECT_NEAR(captionArea.maxY(), 0.92 * H, 1.5);
    EXPECT_NEAR(captionArea.midX(), W / 2.0, 1.5);

    scene.keystrokes = {keystroke};
    const QImage withBoth = render(scene, 2);
    const Rect2 keystrokeArea = testing::changedArea(withBoth, withCaption, 6);
    ASSERT_GT(keystrokeArea.width, 10);
    // Just above the caption, centred.
    EXPECT_NEAR(keystrokeArea.maxY(), captionArea.y - 0.015 * H, 1.5);
    EXPECT_NEAR(keystrokeArea.midX(), W / 2.0, 1.5);
}

TEST_F(TextBrandRenderTest, TitleCardsFollowTheirAlphaCurvesAndTheWatermarkItsCorner) {
    QM_REQUIRE_GPU();
    QImage red(64, 32, QImage::Format_ARGB32_Premultiplied);
    red.fill(Qt::red);
    const auto mark = package.folder() / "mark.png";
    ASSERT_TRUE(red.save(QString::fromStdString(mark.string()), "PNG"));
    project.brand.watermarkEnabled = true;
    project.brand.watermarkPath = mark.string();
    project.brand.watermarkCorner = CameraCorner::topLeft;
    project.brand.introEnabled = true;
    project.brand.introTitle = "Welcome";
    project.brand.introDuration = 2.5;
    project.brand.outroEnabled = true;
    const RenderScene scene = package.scene(project, testing::restingTrack(10));
    const double g = 0.035 * H, N = 0.07 * H;
    const Pixel background{26, 51, 77, 255};
    const Pixel veil{5, 8, 8, 255};
    auto veiled = [&](double a) {
        auto mix = [&](int v, int b) { return static_cast<int>(std::lround(0.35 * a * v + (1 - 0.35 * a) * b)); };
        return Pixel{mix(veil.r, background.r), mix(veil.g, background.g), mix(veil.b, background.b), 255};
    };
    // The canvas corner during the intro, half-way through its fade, after it, and in the outro.
    for (double time : {1.0, 2.25, 3.0, 7.75, 9.0}) {
        const double a = std::max(scene.project.brand.introAlphaAt(time),
                                  scene.project.brand.outroAlphaAt(time, scene.mapper.outputDuration()));
        const QImage image = render(scene, time);
        const Pixel corner = pixelAt(image, W - 2, H - 2);
        EXPECT_TRUE(near(corner, veiled(a), 3)) << time << ": " << corner << " vs " << veiled(a);
        // The watermark in the top-left corner, fading out as the card's background and veil
        // come over it.
        const double opacity = (1 - a) * 0.85;
        const Pixel mark = pixelAt(image, static_cast<int>(g + N / 2), static_cast<int>(g + N / 4));
        auto layered = [&](double markChannel, int back, int veilChannel) {
            const double marked = opacity * markChannel + (1 - opacity) * back;
            const double carded = a * back + (1 - a) * marked;
            return static_cast<int>(std::lround(0.35 * a * veilChannel + (1 - 0.35 * a) * carded));
        };
        const Pixel expected{layered(255, background.r, veil.r), layered(0, background.g, veil.g),
                             layered(0, background.b, veil.b), 255};
        EXPECT_TRUE(near(mark, expected, 4)) << time << ": " << mark << " vs " << expected;
    }
}

}  // namespace
}  // namespace qm
