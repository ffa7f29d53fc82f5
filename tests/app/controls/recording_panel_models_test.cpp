// What the recording controls show, without a display: the recording panel's flag mark and
// look, the countdown's ring, the prompter, and where the panels go on a screen.
#include <gtest/gtest.h>

#include "app/controls/recording_panel_models.hpp"
#include "../shell/shell_fakes.hpp"

namespace qm {
namespace {

using State = RecordingFlow::State;

TEST(RecordingPanelModel, FlagMarkHidesOnItsOwnClockAndWarningsAreKept) {
    test::FakeScheduler scheduler;
    HUDModel model;
    int changes = 0;
    model.onChange = [&] { ++changes; };
    model.showFlag(scheduler);
    EXPECT_TRUE(model.flagVisible());
    // A second flag a second later does not hold the mark up: the first one's reset fires at
    // 1.2 s.
    scheduler.advanceTo(1.0);
    model.showFlag(scheduler);
    scheduler.advanceTo(1.19);
    EXPECT_TRUE(model.flagVisible());
    scheduler.advanceTo(1.21);
    EXPECT_FALSE(model.flagVisible());
    scheduler.advanceTo(2.3);
    EXPECT_FALSE(model.flagVisible());
    EXPECT_EQ(changes, 4);

    model.setWarning("Low disk space");
    EXPECT_EQ(model.warning(), std::optional<std::string>("Low disk space"));
    model.setWarning(std::nullopt);
    EXPECT_FALSE(model.warning());
}

// The reset still scheduled when the panel goes must not touch the destroyed model: it tells
// nobody of a change (the sanitizer run also sees any read of the freed model).
TEST(RecordingPanelModel, ResetAfterTheModelIsGoneDoesNothing) {
    test::FakeScheduler scheduler;
    int changes = 0;
    {
        HUDModel model;
        model.onChange = [&] { ++changes; };
        model.showFlag(scheduler);
    }
    EXPECT_EQ(changes, 1);
    scheduler.advanceTo(2);
    EXPECT_EQ(changes, 1);
}

TEST(RecordingPanelModel, LookFollowsTheCoordinatorState) {
    struct Case {
        State state;
        bool pulseLow;
        bool yellow;
        double opacity;
        const char* symbol;
        const char* tooltip;
    };
    const Case cases[] = {
        {State::recording, false, false, 1.0, "pause.fill", "Pause"},
        {State::recording, true, false, 0.35, "pause.fill", "Pause"},
        {State::paused, true, true, 1.0, "play.fill", "Resume"},  // steady while paused
        {State::paused, false, true, 1.0, "play.fill", "Resume"},
    };
    for (const Case& c : cases) {
        const HUDLook look = hudLook(c.state, 65.4, c.pulseLow);
        EXPECT_EQ(look.dotYellow, c.yellow);
        EXPECT_DOUBLE_EQ(look.dotOpacity, c.opacity);
        EXPECT_EQ(look.pauseSymbol, c.symbol);
        EXPECT_EQ(look.pauseTooltip, c.tooltip);
        EXPECT_EQ(look.elapsedText, "1:05");
    }
    EXPECT_EQ(hudLook(State::recording, 0, false).elapsedText, "0:00");
}

TEST(RecordingPanelModel, PulseBreathesBetweenFullAndLow) {
    EXPECT_DOUBLE_EQ(pulseOpacity(0), 1.0);
    EXPECT_NEAR(pulseOpacity(0.8), 0.35, 1e-9);
    EXPECT_NEAR(pulseOpacity(1.6), 1.0, 1e-9);
    EXPECT_NEAR(pulseOpacity(0.4), 0.675, 1e-9);  // half-way, eased
    EXPECT_NEAR(pulseOpacity(2.4), 0.35, 1e-9);   // it repeats
    EXPECT_LT(pulseOpacity(0.1), 1.0);
    EXPECT_GT(pulseOpacity(0.1), pulseOpacity(0.3));
}

TEST(RecordingPanelModel, PanelsSitWhereTheyBelongOnEachScreen) {
    // A second display to the right of the first, its visible frame below a 30-point panel.
    const Rect2 second{1600, 30, 1280, 770};
    EXPECT_EQ(hudOrigin(second, {330, 48}), (Point2{1600 + 640 - 165, 30 + 770 - 24 - 48}));
    EXPECT_EQ(bubbleOrigin(second, {200, 200}), (Point2{1600 + 1280 - 200 - 32, 30 + 770 - 32 - 200}));
    EXPECT_EQ(countdownOrigin({0, 0, 1600, 1000}, {170, 170}), (Point2{715, 415}));
    EXPECT_EQ(speakerNotesOrigin({0, 30, 1600, 970}, {460, 300}), (Point2{570, 70}));
}

TEST(CountdownModel, RingShareAndNumber) {
    struct Case {
        int value;
        long long setting;
        double fraction;
    };
    const Case cases[] = {
        {3, 3, 1.0}, {2, 3, 2.0 / 3}, {1, 3, 1.0 / 3},  // a countdown of 3
        {10, 10, 1.0}, {1, 10, 0.1},                    // a countdown of 10
        {1, 1, 1.0}, {1, 0, 1.0}, {1, -4, 1.0},         // settings below 2 count as 1
        {5, 3, 1.0},                                    // the setting was lowered meanwhile
        {0, 3, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(countdownFraction(c.value, c.setting), c.fraction) << c.value << "/" << c.setting;
    EXPECT_EQ(countdownText(10), "10");
    EXPECT_EQ(countdownText(2), "2");
}

TEST(CameraBubbleModel, SideStaysBetweenItsLimits) {
    EXPECT_EQ(clampBubbleSide(50), 120);
    EXPECT_EQ(clampBubbleSide(250), 250);
    EXPECT_EQ(clampBubbleSide(900), 400);
    EXPECT_EQ(clampBubbleSide(std::nan("")), 120);
}

TEST(PrompterModel, ThreeHundredTicksAtSpeedThirtyMoveTheTextThreeHundredPoints) {
    SpeakerNotesModel model;
    model.startScrolling("Hello\nWorld");
    ASSERT_TRUE(model.running());
    for (int i = 0; i < 300; ++i) model.tick(30);
    EXPECT_NEAR(model.offset(), 300, 1e-9);
    // A new speed counts from the next tick.
    model.tick(120);
    EXPECT_NEAR(model.offset(), 304, 1e-9);
}

TEST(PrompterModel, PhasesAndHeaderButtons) {
    SpeakerNotesModel model;
    const std::string notes = "Talking points";
    // Without notes the prompter cannot start from the button or a recording.
    PrompterButtons b = prompterButtons(model, "");
    EXPECT_EQ(b.primary, "Start Prompter");
    EXPECT_FALSE(b.primaryEnabled);
    EXPECT_FALSE(b.stopShown);
    model.startScrolling("");
    EXPECT_FALSE(model.running());

    model.startScrolling(notes);
    EXPECT_EQ(model.phase(), SpeakerNotesModel::Phase::scrolling);
    b = prompterButtons(model, notes);
    EXPECT_EQ(b.primary, "Pause");
    EXPECT_TRUE(b.stopShown);
    for (int i = 0; i < 30; ++i) model.tick(30);

    // Paused keeps its place; ticks do nothing; a new start goes on from there.
    model.setRunning(false);
    model.tick(30);
    EXPECT_EQ(model.phase(), SpeakerNotesModel::Phase::paused);
    EXPECT_NEAR(model.offset(), 30, 1e-9);
    b = prompterButtons(model, notes);
    EXPECT_EQ(b.primary, "Resume");
    EXPECT_TRUE(b.primaryProminent);
    EXPECT_TRUE(b.stopShown);
    model.startScrolling(notes);
    model.tick(30);
    EXPECT_NEAR(model.offset(), 31, 1e-9);

    // Stop goes back to editing at the top.
    model.stop();
    EXPECT_EQ(model.phase(), SpeakerNotesModel::Phase::editing);
    EXPECT_EQ(model.offset(), 0);
    EXPECT_FALSE(prompterButtons(model, notes).stopShown);

    // The hot key may start it with no notes; Stop still returns to editing.
    model.setRunning(true);
    EXPECT_TRUE(model.active());
    model.stop();
    EXPECT_FALSE(model.active());
}

}  // namespace
}  // namespace qm
