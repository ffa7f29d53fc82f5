#include <gtest/gtest.h>

#include "platform/input/hotkey_grabber.hpp"
#include "platform/input/hotkey_manager.hpp"
#include "shell_fakes.hpp"

namespace qm::test {
namespace {

using State = AppCoordinator::State;

class CoordinatorTest : public CoordinatorFixture {};

TEST_F(CoordinatorTest, ACountdownOfThreeShowsThreeTwoOneAndBeginsAtThreeSeconds) {
    auto& c = make();
    c.startRecording(CaptureTarget::display(1), 3);
    EXPECT_EQ(c.state(), State::countdown);
    EXPECT_TRUE(panels.countdownVisible);
    EXPECT_TRUE(panels.escMonitor);
    scheduler.advanceTo(2.9);
    EXPECT_EQ(takes.begun, 0);
    scheduler.advanceTo(3.0);
    EXPECT_EQ(countdownValues, (std::vector<int>{3, 2, 1}));
    ASSERT_EQ(takes.beginTimes, (std::vector<double>{3.0}));
    EXPECT_EQ(c.state(), State::recording);
    EXPECT_FALSE(panels.countdownVisible);
    EXPECT_FALSE(panels.escMonitor);
    EXPECT_TRUE(panels.hudVisible);
    EXPECT_FALSE(panels.pickerVisible);
}

TEST_F(CoordinatorTest, ACountdownOfZeroBeginsAsSoonAsTheCaptureHasStarted) {
    auto& c = make();
    shapeTake = [](FakeTake& take) { take.holdStart = true; };
    c.startRecording(CaptureTarget::display(1), 0);
    EXPECT_EQ(takes.begun, 0);
    scheduler.advanceTo(0.7);
    lastTake->releaseStart(nullptr);
    EXPECT_EQ(takes.beginTimes, (std::vector<double>{0.7}));
    EXPECT_EQ(panels.count("countdown"), 0);
    EXPECT_FALSE(panels.escMonitor);
    EXPECT_TRUE(countdownValues.empty());
}

TEST_F(CoordinatorTest, EscapeDuringTheCountdownThrowsTheTakeAwayOnceAndShowsThePicker) {
    auto& c = make();
    c.showPicker(false);
    c.startRecording(CaptureTarget::display(1), 3);
    scheduler.advanceTo(1.5);
    c.escapePressed();
    c.escapePressed();  // a second press while the take is going away changes nothing
    scheduler.advanceTo(5);
    EXPECT_EQ(takes.cancelled, 1);
    EXPECT_EQ(takes.begun, 0);
    EXPECT_EQ(c.state(), State::picking);
    EXPECT_TRUE(panels.pickerVisible);
    EXPECT_FALSE(panels.countdownVisible);
    EXPECT_FALSE(panels.escMonitor);
    EXPECT_FALSE(c.hasTake());
}

TEST_F(CoordinatorTest, EscapeDuringARetakesCountdownReopensTheRetakenProject) {
    auto& c = make();
    c.setPendingRetake(AppCoordinator::Retake{ProjectPackage("/p/Talk.qmproj"), 4, 9});
    c.startRecording(CaptureTarget::display(1), 3);
    scheduler.advanceTo(1.0);
    c.escapePressed();
    EXPECT_EQ(c.state(), State::idle);
    scheduler.advanceBy(0);  // once the event that closed things is over
    ASSERT_EQ(panels.opened.size(), 1u);
    EXPECT_EQ(panels.opened[0], ProjectPackage("/p/Talk.qmproj"));
    EXPECT_FALSE(c.pendingRetake());
    EXPECT_EQ(panels.count("picker"), 0);
}

TEST_F(CoordinatorTest, TheStartStopHotKeyDuringTheCountdownBeginsAtOnce) {
    auto& c = make();
    c.startRecording(CaptureTarget::display(1), 5);
    scheduler.advanceTo(1.25);
    c.handleHotkey(HotkeyAction::startStop);
    EXPECT_EQ(takes.beginTimes, (std::vector<double>{1.25}));
    EXPECT_EQ(c.state(), State::recording);
    EXPECT_FALSE(panels.countdownVisible);
    EXPECT_EQ(scheduler.pendingTimers(), 1u);  // the elapsed-time ticker only

    // Pressed while the capture still starts, it begins as soon as the start comes back.
    c.finishRecording();
    shapeTake = [](FakeTake& take) { take.holdStart = true; };
    c.startRecording(CaptureTarget::display(1), 5);
    c.handleHotkey(HotkeyAction::startStop);
    EXPECT_EQ(takes.begun, 1);
    lastTake->releaseStart(nullptr);
    EXPECT_EQ(takes.begun, 2);
    EXPECT_EQ(panels.count("countdown"), 1);
}

TEST_F(CoordinatorTest, DeletingAsksOnlyAfterTenSecondsAndKeepRecordingKeepsTheTake) {
    auto& c = make();
    c.startRecording(CaptureTarget::display(1), 0);
    scheduler.advanceTo(10.0);
    c.confirmDeleteRecording();
    EXPECT_TRUE(panels.alerts.empty());
    EXPECT_EQ(takes.cancelled, 1);
    EXPECT_EQ(c.state(), State::picking);

    c.startRecording(CaptureTarget::display(1), 0);
    scheduler.advanceTo(20.1);  // 10.1 s into the second take
    panels.answers = {1};
    c.confirmDeleteRecording();
    ASSERT_EQ(panels.alerts.size(), 1u);
    EXPECT_EQ(panels.alerts[0], (AlertContent{"Delete this recording?", "It moves to the Trash.",
                                           {"Delete", "Keep Recording"}, true}));
    EXPECT_EQ(c.state(), State::recording);
    EXPECT_EQ(takes.cancelled, 1);
    EXPECT_TRUE(panels.hudVisible);

    panels.answers = {0};
    c.confirmDeleteRecording();
    EXPECT_EQ(takes.cancelled, 2);
    EXPECT_EQ(c.state(), State::picking);
}

// The take moves to the Trash, where it can be put back: Restart asks nothing, however long.
TEST_F(CoordinatorTest, RestartingAsksNothingAndMovesTheTakeToTheTrash) {
    auto& c = make();
    c.startRecording(CaptureTarget::display(1), 0);
    scheduler.advanceTo(30.5);
    c.restartRecording();
    EXPECT_TRUE(panels.alerts.empty());
    EXPECT_EQ(takes.cancelled, 1);
}

TEST_F(CoordinatorTest, ATakeEndedWhileTheDeleteQuestionIsUpIsNotCancelledAsWell) {
    auto& c = make();
    c.startRecording(CaptureTarget::display(1), 0);
    scheduler.advanceTo(30);
    // The question's own event loop lets the start/stop hot key finish the take first.
    panels.duringAlert = [&] { c.handleHotkey(HotkeyAction::startStop); };
    panels.answers = {0};
    c.confirmDeleteRecording();
    EXPECT_EQ(takes.stopped, 1);
    EXPECT_EQ(takes.cancelled, 0);
    EXPECT_EQ(panels.opened.size(), 1u);
    EXPECT_EQ(c.state(), State::idle);
}

// A stop that keeps nothing says why: too short when the user stopped it, the reason when the
// take had to stop (a full disk whose writer left nothing readable).
TEST_F(CoordinatorTest, AStopThatKeepsNothingSaysWhyAndShowsThePicker) {
    struct Case {
        std::optional<std::string> mustFinish;
        std::string title;
    };
    for (const Case& k : {Case{std::nullopt, "That take was too short to keep."},
                          Case{"The disk filled up, so recording stopped.", "The disk filled up, so recording stopped."}}) {
        SCOPED_TRACE(k.title);
        panels.alerts.clear();
        auto& c = make();
        shapeTake = [](FakeTake& take) { take.package.reset(); };
        c.startRecording(CaptureTarget::display(1), 0);
        scheduler.advanceBy(0.3);
        if (k.mustFinish)
            lastTake->onMustFinish(*k.mustFinish);
        else
            c.handleHotkey(HotkeyAction::startStop);
        ASSERT_EQ(panels.alerts.size(), 1u);
        EXPECT_EQ(panels.alerts[0].title, k.title);
        EXPECT_EQ(panels.alerts[0].text, "");
        EXPECT_TRUE(panels.opened.empty());
        EXPECT_EQ(c.state(), State::picking);
        EXPECT_TRUE(panels.lines.empty());
        EXPECT_FALSE(c.warning());
    }
}

TEST_F(CoordinatorTest, RestartReusesTheLastRequestEvenAfterTheSettingsChanged) {
    auto& c = make();
    settings->setMicID("mic-1");
    settings->setFrameRate(30);
    c.startRecording(CaptureTarget::window(77), 0);
    scheduler.advanceTo(4);
    settings->setFrameRate(60);
    settings->setMicID(std::nullopt);
    settings->setCountdown(0);
    c.handleHotkey(HotkeyAction::restart);
    EXPECT_EQ(takes.cancelled, 1);
    ASSERT_EQ(takes.requests.size(), 2u);
    EXPECT_EQ(takes.requests[1], takes.requests[0]);
    EXPECT_EQ(takes.requests[1].frameRate, 30);
    EXPECT_EQ(takes.requests[1].micID, "mic-1");
    EXPECT_EQ(c.state(), State::recording);
    // A window recording brings the window's application forward at each begin.
    EXPECT_EQ(panels.count("raise:77"), 2);
}

TEST_F(CoordinatorTest, CommandsThatDoNotFitTheStateAreIgnored) {
    auto& c = make();
    c.togglePause();
    c.finishRecording();
    c.restartRecording();
    c.confirmDeleteRecording();
    c.handleHotkey(HotkeyAction::flag);
    EXPECT_EQ(c.state(), State::idle);
    c.startRecording(CaptureTarget::display(1), 3);
    c.togglePause();
    c.handleHotkey(HotkeyAction::flag);
    c.handleHotkey(HotkeyAction::showPicker);
    EXPECT_EQ(c.state(), State::countdown);
    EXPECT_EQ(takes.flags, 0);
    EXPECT_EQ(panels.count("picker"), 0);
    c.startRecording(CaptureTarget::display(2), 0);  // a second start while one runs
    EXPECT_EQ(takes.made, 1);
}

TEST_F(CoordinatorTest, PauseFreezesTheElapsedTimeAndResumeReappendsTheLastFrame) {
    auto& c = make();
    c.startRecording(CaptureTarget::display(1), 0);
    scheduler.advanceTo(2.0);
    EXPECT_DOUBLE_EQ(c.elapsed(), 2.0);
    c.handleHotkey(HotkeyAction::pauseResume);
    EXPECT_EQ(c.state(), State::paused);
    c.handleHotkey(HotkeyAction::flag);
    scheduler.advanceTo(5.0);
    EXPECT_DOUBLE_EQ(c.elapsed(), 2.0);
    c.togglePause();
    EXPECT_EQ(c.state(), State::recording);
    EXPECT_EQ(takes.reappended, (std::vector<MediaTime>{2'000'000'000}));
    scheduler.advanceTo(6.0);
    EXPECT_DOUBLE_EQ(c.elapsed(), 3.0);
    EXPECT_EQ(takes.flags, 1);
    EXPECT_EQ(panels.count("flagMark"), 1);
}

TEST_F(CoordinatorTest, HotKeyRegistrationsThroughATakeAreTwoSixTwo) {
    // The real hot-key manager over a grabber that claims every combination.
    struct Grabber : HotkeyGrabber {
        std::set<std::uint32_t> held;
        bool available() const override { return true; }
        GrabResult grab(std::uint32_t number, const KeyCombo&) override {
            held.insert(number);
            return GrabResult::grabbed;
        }
        void release(std::uint32_t number) override { held.erase(number); }
        void setPressHandler(std::function<void(std::uint32_t)>) override {}
    };
    // Restart has no binding of its own until the user gives it one.
    settings->setHotkey(KeyCombo{17, CarbonModifier::control | CarbonModifier::command}, HotkeyAction::restart);
    auto grabber = std::make_unique<Grabber>();
    Grabber* claimed = grabber.get();
    HotkeyManager manager(std::move(grabber), *defaults, [](std::function<void()> work) { work(); });
    std::vector<std::size_t> counts;
    AppCoordinator c({panels, scheduler, inputs, *settings,
                      [&](bool all) {
                          manager.registerHotkeys(all);
                          counts.push_back(claimed->held.size());
                      },
                      [&](const CaptureRequest& r) { return std::make_unique<FakeTake>(r, takes, scheduler); },
                      {}});
    manager.registerHotkeys(false);  // what the launch does
    counts.push_back(claimed->held.size());
    c.startRecording(CaptureTarget::display(1), 0);
    scheduler.advanceTo(3);
    c.finishRecording();
    EXPECT_EQ(counts, (std::vector<std::size_t>{2, 6, 2}));
}

TEST_F(CoordinatorTest, AMustFinishMessageEndsTheTakeAndBecomesTheProjectsNotice) {
    auto& c = make();
    shapeTake = [](FakeTake& take) { take.warningAtStart = "Disk space is low. Less than 2 GB is free."; };
    c.startRecording(CaptureTarget::display(1), 3);
    EXPECT_TRUE(panels.hudWarnings.empty());  // held until the controls are up
    scheduler.advanceTo(3.0);
    EXPECT_EQ(panels.hudWarnings, (std::vector<std::string>{"Disk space is low. Less than 2 GB is free."}));
    scheduler.advanceTo(9.0);
    lastTake->onMustFinish("The disk is nearly full, so recording stopped.");
    EXPECT_EQ(c.state(), State::idle);
    EXPECT_EQ(takes.stopped, 1);
    ASSERT_EQ(panels.opened.size(), 1u);
    EXPECT_EQ(panels.notices, (std::vector<std::string>{"The disk is nearly full, so recording stopped."}));
    EXPECT_FALSE(c.warning());
}

TEST_F(CoordinatorTest, AFailedStartCancelsTheTakeAndSaysWhyWhileAFailedCreationHasNothingToCancel) {
    auto& c = make();
    shapeTake = [](FakeTake& take) {
        take.startError = std::make_exception_ptr(CaptureError::targetNotFound("That window"));
    };
    c.startRecording(CaptureTarget::window(5), 3);
    EXPECT_EQ(c.state(), State::picking);
    EXPECT_EQ(takes.cancelled, 1);
    ASSERT_EQ(panels.alerts.size(), 1u);
    EXPECT_EQ(panels.alerts[0], (AlertContent{"Recording couldn't start", "That window is no longer available.", {}}));
    EXPECT_EQ(panels.count("countdown"), 0);

    makeError = std::make_exception_ptr(CaptureError::noContent("The projects folder couldn't be created."));
    c.startRecording(CaptureTarget::display(1), 3);
    EXPECT_EQ(c.state(), State::picking);
    EXPECT_EQ(takes.cancelled, 1);
    EXPECT_EQ(panels.alerts.back().text, "The projects folder couldn't be created.");
}

TEST_F(CoordinatorTest, AFailedStartBringsThePickerBackOnceItsAlertIsDismissedUnlessARetakeReopensItsProject) {
    // A read-only projects folder, say: the user has to be able to choose again or change the
    // folder, and without a tray an empty screen would end the program.
    struct Case {
        const char* name;
        bool creationFails;
        bool retake;
        std::vector<std::string> events;
        State state;
    };
    const std::vector<Case> cases = {
        {"start fails", false, false, {"alert:Recording couldn't start", "overlay", "picker"}, State::picking},
        {"creation fails", true, false, {"alert:Recording couldn't start", "overlay", "picker"}, State::picking},
        {"a retake's start fails", false, true, {"alert:Recording couldn't start", "open"}, State::idle},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        panels = FakePanels();
        takes = TakeLog();
        makeError = nullptr;
        shapeTake = nullptr;
        if (k.creationFails) {
            makeError = std::make_exception_ptr(CaptureError::noContent("The projects folder is read-only."));
        } else {
            shapeTake = [](FakeTake& take) {
                take.startError = std::make_exception_ptr(CaptureError::noContent("The projects folder is read-only."));
            };
        }
        auto& c = make();
        if (k.retake) c.setPendingRetake(AppCoordinator::Retake{ProjectPackage("/p/Talk.qmproj"), 4, 9});
        c.startRecording(CaptureTarget::display(1), 3);
        scheduler.advanceBy(0);
        EXPECT_EQ(panels.events, k.events);
        EXPECT_EQ(c.state(), k.state);
        EXPECT_EQ(panels.pickerVisible, !k.retake);
    }
    makeError = nullptr;
}

TEST_F(CoordinatorTest, WithoutScreenAccessTheOnboardingComesInsteadOfATake) {
    auto& c = make();
    panels.access = false;
    c.startRecording(CaptureTarget::display(1), 0);
    c.showPicker(false);
    EXPECT_EQ(c.state(), State::idle);
    EXPECT_EQ(panels.count("onboarding"), 2);
    EXPECT_EQ(takes.made, 0);
    c.showPicker(true);  // forced, the picker shows all the same
    EXPECT_EQ(c.state(), State::picking);
}

TEST_F(CoordinatorTest, FinishingTheFirstRunShowsThePickerOnlyWhenTheScreenCanBeRecorded) {
    for (const bool access : {true, false}) {
        SCOPED_TRACE(access);
        panels = FakePanels();
        panels.access = access;
        settings->setOnboardingDone(false);
        auto& c = make();
        c.onboardingFinished();
        EXPECT_TRUE(settings->onboardingDone());
        EXPECT_EQ(c.state(), access ? State::picking : State::idle);
        // Without access the first-run window does not come straight back.
        EXPECT_EQ(panels.count("onboarding"), 0);
    }
}

// ---- Quitting ---------------------------------------------------------------------------------

TEST_F(CoordinatorTest, QuittingNeverLosesATake) {
    auto& c = make();
    // While recording: the take is finished and opened, the program keeps running.
    c.startRecording(CaptureTarget::display(1), 0);
    scheduler.advanceTo(2);
    EXPECT_FALSE(c.shouldTerminate());
    EXPECT_EQ(takes.stopped, 1);
    EXPECT_EQ(panels.opened.size(), 1u);
    EXPECT_FALSE(panels.exitCode);
    EXPECT_TRUE(c.shouldTerminate());  // a second quit quits

    // During the countdown: the take is thrown away first, then the program quits.
    c.startRecording(CaptureTarget::display(1), 3);
    scheduler.advanceTo(3.5);
    EXPECT_FALSE(c.shouldTerminate());
    EXPECT_EQ(takes.cancelled, 1);
    EXPECT_EQ(takes.begun, 1);
    EXPECT_EQ(panels.exitCode, 0);
    EXPECT_EQ(panels.count("picker"), 0);
}

TEST_F(CoordinatorTest, QuittingWhileATakeIsFinishingWaitsForIt) {
    auto& c = make();
    shapeTake = [](FakeTake& take) { take.holdStop = true; };
    c.startRecording(CaptureTarget::display(1), 0);
    scheduler.advanceTo(4);
    c.finishRecording();
    EXPECT_EQ(c.state(), State::finalizing);
    EXPECT_FALSE(c.shouldTerminate());
    EXPECT_FALSE(panels.exitCode);
    lastTake->releaseStop(ProjectPackage("/p/Recording.qmproj"));
    EXPECT_EQ(panels.opened.size(), 1u);
    EXPECT_EQ(panels.exitCode, 0);
    EXPECT_EQ(takes.cancelled, 0);
}

// A termination signal ends what is under way as a quit does, but without a question and
// without a second quit: a take is finished and kept, a countdown's take is thrown away, a
// finishing take is waited for; no picker and no alert appear on the way, and the caller
// (which saves the documents and quits) is told once nothing is under way.
TEST_F(CoordinatorTest, EndingForATerminationSignalFinishesTheTakeWithoutAQuestion) {
    auto& c = make();
    EXPECT_TRUE(c.endForTermination());  // idle: nothing to wait for

    c.startRecording(CaptureTarget::display(1), 0);
    scheduler.advanceTo(20);  // long enough that throwing it away would be asked about
    EXPECT_FALSE(c.endForTermination());
    EXPECT_EQ(takes.stopped, 1);
    EXPECT_EQ(panels.opened.size(), 1u);  // opened as usual, to be saved with the others
    EXPECT_TRUE(c.endForTermination());
    EXPECT_TRUE(panels.alerts.empty());
    EXPECT_FALSE(panels.exitCode);  // the caller quits, once it has saved

    c.startRecording(CaptureTarget::display(1), 3);
    scheduler.advanceTo(21);
    EXPECT_FALSE(c.endForTermination());
    EXPECT_EQ(takes.cancelled, 1);
    EXPECT_EQ(takes.begun, 1);  // only the first take began
    EXPECT_TRUE(c.endForTermination());
    EXPECT_EQ(takes.cancelled, 1);
    EXPECT_EQ(panels.count("picker"), 0);
    EXPECT_TRUE(panels.alerts.empty());
    EXPECT_FALSE(panels.exitCode);

    shapeTake = [](FakeTake& take) { take.holdStop = true; };
    c.startRecording(CaptureTarget::display(1), 0);
    scheduler.advanceTo(30);
    EXPECT_FALSE(c.endForTermination());
    EXPECT_EQ(c.state(), State::finalizing);
    EXPECT_FALSE(c.endForTermination());
    lastTake->releaseStop(ProjectPackage("/p/Recording 2.qmproj"));
    EXPECT_TRUE(c.endForTermination());
    EXPECT_EQ(panels.opened.size(), 2u);
    EXPECT_FALSE(panels.exitCode);
}

// An unattended run ended by a signal reports its take and quits on its own: kept when it had
// begun, and not begun at all when the signal came first.
TEST_F(CoordinatorTest, AnUnattendedRunEndedByASignalReportsAndQuits) {
    {
        auto& c = make();
        c.autoRecord(10, "display");
        scheduler.advanceTo(2);
        c.endForTermination();
        EXPECT_EQ(takes.stopped, 1);
        EXPECT_EQ(panels.lines, (std::vector<std::pair<std::string, std::string>>{
                                    {"AUTO_RECORD_PROJECT: ", "/projects/Recording.qmproj"}}));
        scheduler.advanceTo(3);
        EXPECT_EQ(panels.exitCode, 0);
    }
    panels = FakePanels();
    takes = TakeLog();
    {
        auto& c = make();
        EXPECT_TRUE(c.endForTermination());  // before the run has begun
        c.autoRecord(10, "display");
        EXPECT_EQ(takes.made, 0);
        EXPECT_EQ(panels.lines, (std::vector<std::pair<std::string, std::string>>{
                                    {"AUTO_RECORD_ERROR: ", "The program was asked to end before recording began."}}));
        EXPECT_EQ(panels.exitCode, 1);
    }
}

// ---- Picking and inputs -----------------------------------------------------------------------

TEST_F(CoordinatorTest, DismissingThePickerStopsTheInputsOnlyWhenNoTakeRuns) {
    auto& c = make();
    settings->setMicID("mic-1");
    settings->setCameraID("cam-1");
    c.showPicker(false);
    EXPECT_TRUE(inputs.micRunning);
    EXPECT_TRUE(inputs.camRunning);
    EXPECT_TRUE(panels.bubbleVisible);
    c.startRecording(CaptureTarget::display(1), 0);
    c.dismissPicker();  // e.g. opening a project during the take
    EXPECT_TRUE(inputs.micRunning);
    EXPECT_TRUE(inputs.camRunning);
    EXPECT_EQ(c.state(), State::recording);
    c.finishRecording();
    EXPECT_FALSE(inputs.micRunning);
    EXPECT_FALSE(inputs.camRunning);

    c.dismissPicker();  // while idle it stops them and resets the level all the same
    EXPECT_EQ(c.micLevel(), 0.0f);
    EXPECT_GE(inputs.micStops, 2);
}

TEST_F(CoordinatorTest, APickerForAnUnpluggedMicrophoneClearsItAndAHiddenPreviewShowsNoBubble) {
    auto& c = make();
    settings->setMicID("gone");
    settings->setCameraID("cam-1");
    settings->setHideCameraPreview(true);
    c.showPicker(false);
    EXPECT_EQ(settings->micID(), std::nullopt);
    EXPECT_FALSE(inputs.micRunning);
    EXPECT_TRUE(inputs.camRunning);
    EXPECT_FALSE(panels.bubbleVisible);

    inputs.cameraAccess = false;
    c.startSelectedInputs();
    EXPECT_EQ(settings->cameraID(), std::nullopt);
}

TEST_F(CoordinatorTest, TheRecordButtonAndTheHotKeyChooseTheirScreen) {
    auto& c = make();
    panels.pointerScreen.reset();
    // Quick record with the pointer on no screen and no earlier take: nothing.
    c.handleHotkey(HotkeyAction::startStop);
    EXPECT_EQ(takes.made, 0);
    // The record button in display mode falls back to the main screen.
    c.showPicker(false);
    c.recordFromPicker();
    ASSERT_EQ(takes.made, 1);
    EXPECT_EQ(takes.requests[0].target, CaptureTarget::display(1));
    scheduler.advanceTo(4);
    c.finishRecording();
    // After one take the hot key records the same target with the current settings.
    settings->setFrameRate(24);
    c.handleHotkey(HotkeyAction::startStop);
    ASSERT_EQ(takes.made, 2);
    EXPECT_EQ(takes.requests[1].target, CaptureTarget::display(1));
    EXPECT_EQ(takes.requests[1].frameRate, 24);
}

TEST_F(CoordinatorTest, DeviceModeShowsNoOverlayAndRecordsTheChosenDevice) {
    auto& c = make();
    c.showPicker(false);
    EXPECT_TRUE(panels.overlayUp);
    c.beginSelection(RecordingMode::device);
    EXPECT_FALSE(panels.overlayUp);
    EXPECT_EQ(settings->mode(), RecordingMode::device);
    c.recordFromPicker();
    EXPECT_EQ(takes.made, 0);
    c.selectDevice("phone-7");
    c.recordFromPicker();
    ASSERT_EQ(takes.made, 1);
    EXPECT_EQ(takes.requests[0].target, CaptureTarget::device("phone-7"));
    EXPECT_FALSE(panels.pickerVisible);
}

TEST_F(CoordinatorTest, TheDockIconShowsForATakeAndHidesWithThePickerAfterIt) {
    settings->setHideDockIcon(true);
    auto& c = make();
    c.updateActivationPolicy();
    c.showPicker(false);
    c.startRecording(CaptureTarget::display(1), 0);
    scheduler.advanceTo(12);
    panels.answers = {0};
    c.confirmDeleteRecording();
    EXPECT_EQ(panels.policies,
              (std::vector<ActivationPolicy>{ActivationPolicy::accessory, ActivationPolicy::regular,
                                             ActivationPolicy::accessory}));
}

// ---- The unattended run -----------------------------------------------------------------------

TEST_F(CoordinatorTest, AnAutomatedRunRecordsTheAreaForTheSecondsAskedAndQuits) {
    auto& c = make();
    settings->setOnboardingDone(false);
    c.autoRecord(2, "area");
    EXPECT_TRUE(settings->onboardingDone());
    ASSERT_EQ(takes.made, 1);
    EXPECT_EQ(takes.requests[0].target, CaptureTarget::area(1, Rect2{100, 100, 800, 500}));
    EXPECT_EQ(takes.beginTimes, (std::vector<double>{0.0}));  // no countdown
    // The take lasts the seconds asked for, from its first frame.
    scheduler.advanceTo(1.99);
    EXPECT_EQ(takes.stopped, 0);
    scheduler.advanceTo(2.0);
    EXPECT_EQ(takes.stopped, 1);
    EXPECT_EQ(panels.lines, (std::vector<std::pair<std::string, std::string>>{
                                {"AUTO_RECORD_PROJECT: ", "/projects/Recording.qmproj"}}));
    EXPECT_FALSE(panels.exitCode);
    scheduler.advanceTo(2.5);
    EXPECT_EQ(panels.exitCode, 0);
}

TEST_F(CoordinatorTest, AnAutomatedRunNeverWaitsOnAnAlertAndPrintsOneLine) {
    // Standard output carries one line a run; why a take failed goes to standard error.
    struct Case {
        const char* name;
        std::function<void(CoordinatorTest&)> arrange;
        std::vector<std::pair<std::string, std::string>> lines;
        std::vector<std::string> reasons;
    };
    const std::vector<Case> cases = {
        {"start fails",
         [](CoordinatorTest& t) {
             t.shapeTake = [](FakeTake& take) {
                 take.startError = std::make_exception_ptr(CaptureError::noContent("The display went away."));
             };
         },
         {{"AUTO_RECORD_PROJECT: ", "none"}},
         {"The display went away."}},
        {"too short",
         [](CoordinatorTest& t) { t.shapeTake = [](FakeTake& take) { take.package.reset(); }; },
         {{"AUTO_RECORD_PROJECT: ", "none"}},
         {"That take was too short to keep."}},
        {"no screen access", [](CoordinatorTest& t) { t.panels.access = false; },
         {{"AUTO_RECORD_ERROR: ", AppCoordinator::noScreenAccessText}},
         {}},
        {"no screen", [](CoordinatorTest& t) { t.panels.screenList.clear(); },
         {{"AUTO_RECORD_ERROR: ", "There is no screen to record."}},
         {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        panels = FakePanels();
        takes = TakeLog();
        shapeTake = nullptr;
        k.arrange(*this);
        auto& c = make();
        c.autoRecord(0.5, "display");
        scheduler.advanceBy(5);
        EXPECT_TRUE(panels.alerts.empty());
        EXPECT_EQ(panels.lines, k.lines);
        EXPECT_EQ(panels.reasons, k.reasons);
        EXPECT_EQ(panels.exitCode, 1);
        EXPECT_EQ(panels.count("terminate"), 1);
    }
}

TEST_F(CoordinatorTest, AnAutomatedRunRefusesSecondsThatAreNotAFiniteCountAboveZero) {
    for (double seconds : {0.0, -0.5, -1.0, std::nan(""), double(INFINITY), 1e300}) {
        panels = FakePanels();
        auto& c = make();
        c.autoRecord(seconds, "display");
        EXPECT_EQ(takes.made, 0) << seconds;
        ASSERT_EQ(panels.lines.size(), 1u) << seconds;
        EXPECT_EQ(panels.lines[0].first, "AUTO_RECORD_ERROR: ");
        EXPECT_EQ(panels.exitCode, 1);
    }
    // Any word other than exactly "area" records the whole screen (the command line lets only
    // "display" and "area" through).
    panels = FakePanels();
    auto& c = make();
    c.autoRecord(0.5, "Area");
    ASSERT_EQ(takes.made, 1);
    EXPECT_EQ(takes.requests[0].target, CaptureTarget::display(1));
    scheduler.advanceTo(0.49);
    EXPECT_EQ(takes.stopped, 0);
    scheduler.advanceTo(0.5);
    EXPECT_EQ(takes.stopped, 1);
}

}  // namespace
}  // namespace qm::test
