#include "app/editor/ai_magic_effects.hpp"

#include <gtest/gtest.h>

#include "app/editor/ai_magic_button_model.hpp"

namespace qm {
namespace {

using namespace magic;

TEST(MagicEffectsTest, PaletteWhiteningAndGradient) {
    EXPECT_NEAR(whitened(palette()[0], 0.55).redF(), 0.239 + (1 - 0.239) * 0.55, 1e-3);
    EXPECT_NEAR(whitened(palette()[2], 1).greenF(), 1.0, 1e-6);
    const auto colours = gradientColours(0);
    EXPECT_EQ(colours[0], colours[3]);
    EXPECT_EQ(colours[0], colours[6]);  // both halves hold the same sequence: the loop has no jump
    EXPECT_EQ(colours[1], palette()[1]);
    EXPECT_DOUBLE_EQ(gradientDrift(1.5, false), 0.25);
    EXPECT_DOUBLE_EQ(gradientDrift(7.5, false), 0.25);
    EXPECT_DOUBLE_EQ(gradientDrift(1.5, true), 0);
}

TEST(MagicEffectsTest, BreathingRunsBetweenItsEndsOrStandsStill) {
    struct Case {
        Breathing b;
        double still;
    };
    for (const Case c : {Case{idleRim, 0.675}, Case{workingRim, 0.775}, Case{glow, 0.65}}) {
        EXPECT_DOUBLE_EQ(c.b.at(0, false), c.b.from);
        EXPECT_NEAR(c.b.at(c.b.duration, false), c.b.to, 1e-9);
        EXPECT_NEAR(c.b.at(2 * c.b.duration, false), c.b.from, 1e-9);  // reversed back
        EXPECT_NEAR(c.b.at(c.b.duration / 2, false), (c.b.from + c.b.to) / 2, 1e-6);  // symmetric easing
        for (const double t : {0.0, 0.3, 5.7}) EXPECT_DOUBLE_EQ(c.b.at(t, true), c.still);
    }
}

TEST(MagicEffectsTest, FillSwitchesOnlyOnChange) {
    FillState fill;
    EXPECT_FALSE(fill.setRunning(false));
    EXPECT_TRUE(fill.setRunning(true));
    EXPECT_EQ(fill.gradientOpacity(), 0);
    EXPECT_EQ(fill.darkOpacity(), 1);
    EXPECT_FALSE(fill.rimVisible());
    EXPECT_TRUE(fill.workingRimVisible());
    EXPECT_TRUE(fill.setRunning(false));
    EXPECT_EQ(fill.gradientOpacity(), 1);
    EXPECT_TRUE(fill.rimVisible());
}

TEST(MagicEffectsTest, AuraLayoutAroundTheButton) {
    const auto layout = auraLayout(QSizeF(124, 68), QMarginsF(12, 30, 12, 10), 7);
    EXPECT_EQ(layout.button, QRectF(12, 30, 100, 28));
    EXPECT_EQ(layout.glow, QRectF(8, 26, 108, 36));
    EXPECT_EQ(layout.emitterPosition, QPointF(62, 35));
    EXPECT_DOUBLE_EQ(layout.emitterLine.width(), 86);
    EXPECT_EQ(layout.glowOutline.boundingRect(), QRectF(12, 30, 100, 28));
    // Too small for its reach: the button keeps at least 1 × 1.
    const auto tiny = auraLayout(QSizeF(10, 10), QMarginsF(12, 30, 12, 10), 7);
    EXPECT_EQ(tiny.button.size(), QSizeF(1, 1));
    // The fill's outlines lie half a stroke inside the edge.
    EXPECT_EQ(insetOutline(QRectF(0, 0, 100, 28), 0.6, 7).boundingRect(), QRectF(0.6, 0.6, 98.8, 26.8));
}

TEST(MagicEffectsTest, AuraIntensityAndReduceMotion) {
    AuraState aura(false);
    EXPECT_FALSE(aura.setIntensity(1));
    EXPECT_TRUE(aura.setIntensity(2));
    EXPECT_DOUBLE_EQ(aura.birthRate(), 2);
    EXPECT_DOUBLE_EQ(aura.glowContainerOpacity(), 1.0);
    EXPECT_TRUE(aura.setIntensity(0.5f));
    EXPECT_DOUBLE_EQ(aura.glowContainerOpacity(), 0.8);

    AuraState still(true);
    EXPECT_FALSE(still.setIntensity(2));
    EXPECT_DOUBLE_EQ(still.birthRate(), 0);
    EXPECT_DOUBLE_EQ(still.glowContainerOpacity(), 0.8);
}

TEST(MagicEffectsTest, CellsImagesAndSparks) {
    const auto cells = emitterCells();
    ASSERT_EQ(cells.size(), 4u);
    EXPECT_EQ(cells[3].image, EmitterCell::Image::sparkle);
    EXPECT_DOUBLE_EQ(cells[0].birthRate, 3);
    EXPECT_DOUBLE_EQ(cells[3].spinRange, 1.6);
    ASSERT_TRUE(dotImage() && sparkleImage());
    EXPECT_EQ(dotImage()->size(), QSize(64, 64));
    EXPECT_GE(qAlpha(dotImage()->pixel(32, 32)), 250);
    EXPECT_EQ(qAlpha(dotImage()->pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(sparkleImage()->pixel(32, 32)), 255);
    EXPECT_EQ(qAlpha(sparkleImage()->pixel(56, 56)), 0);  // between the star's points

    SparkField field;
    const QRectF line(5, 35, 86, 1);
    for (int i = 0; i < 30; ++i) field.advance(1.0 / 30, line, 1);
    EXPECT_GT(field.sparks().size(), 5u);
    SparkField none;
    for (int i = 0; i < 30; ++i) none.advance(1.0 / 30, line, 0);
    EXPECT_TRUE(none.sparks().empty());
}

TEST(AIMagicButtonModelTest, IdleHoveredAndWorking) {
    int calls = 0;
    AIMagicButtonModel model([&] { ++calls; });
    EXPECT_EQ(model.text(), "AI magic");
    EXPECT_EQ(model.textColour(), AIMagicButtonModel::darkGreen());
    EXPECT_FLOAT_EQ(model.auraIntensity(), 1.0f);
    EXPECT_TRUE(model.click());
    model.setHovering(true);
    EXPECT_FLOAT_EQ(model.auraIntensity(), 2.0f);
    EXPECT_DOUBLE_EQ(model.scale(), 1.03);

    model.setStatus("Finding the best moments\u2026");
    EXPECT_TRUE(model.working());
    EXPECT_EQ(model.text(), "Finding the best moments\u2026");
    EXPECT_EQ(model.accessibleLabel(), "Finding the best moments\u2026");
    EXPECT_EQ(model.toolTip(), "Working on it\u2026");
    EXPECT_FLOAT_EQ(model.auraIntensity(), 0.5f);  // hovering while working changes nothing
    EXPECT_DOUBLE_EQ(model.scale(), 1.0);
    EXPECT_FALSE(model.click());
    EXPECT_EQ(calls, 1);

    model.setStatus(std::nullopt);  // the pointer stayed: the hovered look is back at once
    EXPECT_DOUBLE_EQ(model.scale(), 1.03);
    EXPECT_EQ(model.toolTip(),
              "Let AI decide where to zoom, from the frames and your clicks. Replaces zooms you haven't edited.");

    // With no service set up, the idle pill says so and where to set it, before any press; a
    // run's status still wins.
    model.setServiceReady(false);
    EXPECT_EQ(model.text(), "AI not set up");
    EXPECT_EQ(model.toolTip(), "The AI service isn\u2019t set up yet. Add its address in Settings \u203A AI.");
    model.setStatus("Starting\u2026");
    EXPECT_EQ(model.text(), "Starting\u2026");
    model.setStatus(std::nullopt);
    model.setServiceReady(true);
    EXPECT_EQ(model.text(), "AI magic");

    EXPECT_DOUBLE_EQ(AIMagicButtonModel::springProgress(0), 0);
    EXPECT_GT(AIMagicButtonModel::springProgress(0.21), 1.0);  // a damping of 0.7 overshoots a little
    EXPECT_NEAR(AIMagicButtonModel::springProgress(1.0), 1.0, 1e-3);
}

}  // namespace
}  // namespace qm
