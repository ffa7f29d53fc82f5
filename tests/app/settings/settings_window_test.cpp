// The settings window writes what its controls show into the settings file, and shows what
// the file holds; the shortcut recorder's keys; the first-run checklist. Screenshots of each
// pane and of the checklist go to build/test-output/app/settings.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QKeyEvent>
#include <QThread>

#include <filesystem>

#include "app/settings/onboarding_checklist.hpp"
#include "app/settings/onboarding_window.hpp"
#include "app/settings/settings_form.hpp"
#include "app/settings/settings_window.hpp"
#include "app/settings/shortcut_capture.hpp"
#include "core/package/file_io.hpp"
#include "core/settings/app_settings.hpp"
#include "core/settings/settings_paths.hpp"
#include "core/settings/user_defaults.hpp"
#include "platform/capture/portal_screen.hpp"
#include "support/scoped_environment.hpp"
#include "support/scratch_folder.hpp"

namespace qm {
namespace {

namespace fs = std::filesystem;

const fs::path shots = fs::path(QM_TEST_OUTPUT_DIR) / "settings";

// A key pressed and released on `widget`, as the keyboard delivers it.
void keyClick(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QString text;
    if (key >= Qt::Key_A && key <= Qt::Key_Z && !(modifiers & Qt::ControlModifier))
        text = QChar((modifiers & Qt::ShiftModifier) ? key : key + 32);
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
}

void pump() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

class SettingsWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(shots);
        paths.configHome = folder.path() / "config";
        paths.dataHome = folder.path() / "data";
        paths.videosFolder = folder.path() / "Videos";
        defaults = std::make_unique<UserDefaults>(paths.settingsFile());
        settings = std::make_unique<AppSettings>(*defaults, paths);
        services.hotkeys.registerHotkeys = [this](bool all) { registrations.push_back(all); };
        services.hotkeys.conflicts = [this] { return conflicts; };
        services.hotkeys.takeInProgress = [this] { return taking; };
        services.updateActivationPolicy = [this] { ++policyUpdates; };
        services.chooseFolder = [this](const std::string&) { return chosenFolder; };
        services.tell = [this](const std::string& message) { told.push_back(message); };
        services.probes.accessibilityBus = [this] { return accessibility; };
    }

    std::unique_ptr<SettingsWindow> open() {
        auto window = std::make_unique<SettingsWindow>(*settings, services);
        window->show();
        pump();
        return window;
    }

    // The settings as a fresh run reads them from the file. Each reading's store lives as long
    // as the test, since the settings made over it watch it until they go.
    std::unique_ptr<AppSettings> reread() {
        readings.push_back(std::make_unique<UserDefaults>(paths.settingsFile()));
        return std::make_unique<AppSettings>(*readings.back(), paths);
    }
    // The store of the latest reading.
    UserDefaults& reloaded() { return *readings.back(); }

    static void save(QWidget* widget, const std::string& name) {
        EXPECT_TRUE(widget->grab().save(QString::fromStdString((shots / name).string())));
    }

    testing::ScratchFolder folder;
    SettingsPaths paths;
    std::unique_ptr<UserDefaults> defaults;
    std::vector<std::unique_ptr<UserDefaults>> readings;
    std::unique_ptr<AppSettings> settings;
    SettingsWindowServices services;
    std::vector<bool> registrations;
    std::set<HotkeyAction> conflicts;
    bool taking = false;
    bool accessibility = true;
    int policyUpdates = 0;
    std::optional<std::string> chosenFolder;
    std::vector<std::string> told;
};

template <class T>
T* control(SettingsWindow& window, const std::string& key) {
    auto* widget = dynamic_cast<T*>(window.control(key));
    EXPECT_NE(widget, nullptr) << key;
    return widget;
}

void choose(QComboBox* box, const QString& title) {
    const int index = box->findText(title);
    ASSERT_GE(index, 0) << title.toStdString();
    box->setCurrentIndex(index);
    Q_EMIT box->activated(index);
}

TEST_F(SettingsWindowTest, EveryPaneWritesItsControlsIntoTheSettingsFile) {
    auto window = open();
    const std::vector<std::string> toggles = {"hideDockIcon",       "showPickerAtLaunch",     "createZooms",
                                              "useHEVC",            "hideDesktopIcons",       "showSelfInRecordings",
                                              "captureKeystrokes",  "logOnlyShortcuts",       "captureClickedElements",
                                              "useLastProjectSettings", "previewPerformanceMode", "powerSaving"};
    for (const auto& key : toggles) {
        auto* button = control<ToggleSwitch>(*window, key);
        ASSERT_NE(button, nullptr);
        button->click();
    }
    choose(control<QComboBox>(*window, "countdown"), "10 seconds");
    choose(control<QComboBox>(*window, "frameRate"), "30 fps");
    control<QSlider>(*window, "defaultZoomLevel")->setValue(600);
    chosenFolder = (folder.path() / "Elsewhere").string();
    control<QPushButton>(*window, "projectsFolder")->click();
    EXPECT_EQ(policyUpdates, 1) << "the taskbar follows the switch at once";

    auto stored = reread();
    UserDefaults empty(folder.path() / "none.json");
    const AppSettings fresh(empty, paths);
    EXPECT_NE(stored->hideDockIcon(), fresh.hideDockIcon());
    EXPECT_NE(stored->showPickerAtLaunch(), fresh.showPickerAtLaunch());
    EXPECT_NE(stored->createZooms(), fresh.createZooms());
    EXPECT_NE(stored->useHEVC(), fresh.useHEVC());
    EXPECT_NE(stored->hideDesktopIcons(), fresh.hideDesktopIcons());
    EXPECT_NE(stored->showSelfInRecordings(), fresh.showSelfInRecordings());
    EXPECT_NE(stored->captureKeystrokes(), fresh.captureKeystrokes());
    EXPECT_NE(stored->logOnlyShortcuts(), fresh.logOnlyShortcuts());
    EXPECT_NE(stored->captureClickedElements(), fresh.captureClickedElements());
    EXPECT_NE(stored->useLastProjectSettings(), fresh.useLastProjectSettings());
    EXPECT_NE(stored->previewPerformanceMode(), fresh.previewPerformanceMode());
    EXPECT_NE(stored->powerSaving(), fresh.powerSaving());
    EXPECT_EQ(stored->countdown(), 10);
    EXPECT_EQ(stored->frameRate(), 30);
    EXPECT_DOUBLE_EQ(stored->defaultZoomLevel(), 6.0);
    EXPECT_EQ(stored->projectsFolderPath(), *chosenFolder);
    EXPECT_EQ(window->findChild<QLabel*>("defaultZoomLevelText")->text(), "6.0x");

    // Cancelling the folder panel leaves the folder as it was.
    chosenFolder.reset();
    control<QPushButton>(*window, "projectsFolder")->click();
    EXPECT_EQ(reread()->projectsFolderPath(), (folder.path() / "Elsewhere").string());

    // A folder nothing can be written in is refused at once, with the reason, and the folder
    // stays as it was.
    writeFileAtomically(folder.path() / "a file", "");
    chosenFolder = (folder.path() / "a file" / "Projects").string();
    control<QPushButton>(*window, "projectsFolder")->click();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], "That folder can't hold recordings. \u201C" + *chosenFolder +
                           "\u201D: Not a directory. Choose another folder.");
    EXPECT_EQ(reread()->projectsFolderPath(), (folder.path() / "Elsewhere").string());
}

TEST_F(SettingsWindowTest, ControlsShowTheStoreAndFollowItsChanges) {
    settings->setCountdown(7);  // none of the choices
    settings->setFrameRate(24);
    auto window = open();
    EXPECT_EQ(control<QComboBox>(*window, "countdown")->currentIndex(), -1);
    EXPECT_EQ(control<QComboBox>(*window, "frameRate")->currentIndex(), -1);
    EXPECT_EQ(reread()->countdown(), 7) << "showing a value never changes it";
    EXPECT_EQ(window->findChild<QLabel*>("defaultZoomLevelText")->text(), "2.0x");

    // A change made elsewhere (the picker's menu, another window) shows here too.
    settings->setCountdown(5);
    settings->setCaptureKeystrokes(false);
    pump();
    EXPECT_EQ(control<QComboBox>(*window, "countdown")->currentText(), "5 seconds");
    EXPECT_FALSE(control<ToggleSwitch>(*window, "captureKeystrokes")->isChecked());
}

TEST_F(SettingsWindowTest, AskAgainWritesFalseUnderBothConsentKeys) {
    auto window = open();
    control<QPushButton>(*window, "resetConsents")->click();
    auto stored = reread();
    for (const char* key : {"aiMagicConsent", "aiChaptersConsent"}) {
        ASSERT_NE(reloaded().value(key), nullptr) << key;
        EXPECT_EQ(*reloaded().value(key), Json(false)) << key;
    }
}

TEST_F(SettingsWindowTest, TheAIServiceAddressIsStoredAndTheStateSaysWhetherItIsSetUp) {
    const testing::ScopedEnvironment noServiceFromTheEnvironment("QUILLMERE_API_URL", nullptr);
    auto window = open();
    auto* address = control<QLineEdit>(*window, "aiServiceAddress");
    auto* state = window->findChild<QLabel*>("aiServiceState");
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(state->text().startsWith("Not set up")) << state->text().toStdString();
    address->setText("  https://ai.example.com/  ");
    emit address->editingFinished();
    reread();
    EXPECT_EQ(reloaded().text("aiServiceURL"), "https://ai.example.com/");
    EXPECT_EQ(state->text(), "Set up");
    address->clear();
    emit address->editingFinished();
    reread();
    EXPECT_EQ(reloaded().text("aiServiceURL"), std::nullopt) << "an empty field removes the address";
    EXPECT_TRUE(state->text().startsWith("Not set up"));
}

TEST_F(SettingsWindowTest, TheAccessibilityNoteSaysWhetherTheBusRuns) {
    accessibility = false;
    auto window = open();
    auto* note = window->findChild<QLabel*>("accessibilityNote");
    auto* help = window->findChild<QPushButton*>("accessibilityHelp");
    window->tabs()->setCurrentIndex(1);
    pump();
    EXPECT_EQ(note->text(), "The accessibility bus is not running.");
    EXPECT_TRUE(help->isVisible());
    accessibility = true;
    window->tabs()->setCurrentIndex(0);
    window->tabs()->setCurrentIndex(1);
    EXPECT_EQ(note->text(), "Accessibility is on.");
    EXPECT_FALSE(help->isVisible());
}

TEST_F(SettingsWindowTest, EachPaneLooksRight) {
    accessibility = false;
    conflicts = {HotkeyAction::showPicker};
    auto window = open();
    const char* names[] = {"general", "recording", "editing", "shortcuts", "ai"};
    for (int i = 0; i < window->tabs()->count(); ++i) {
        window->tabs()->setCurrentIndex(i);
        pump();
        save(window.get(), std::string("settings-") + names[i] + ".png");
    }
    EXPECT_TRUE(window->shortcutsPane()->showsConflict(HotkeyAction::showPicker));
    EXPECT_FALSE(window->shortcutsPane()->showsConflict(HotkeyAction::startStop));
}

TEST_F(SettingsWindowTest, WaylandSaysOnceWhatTheDesktopWithholds) {
    struct Case {
        bool wayland, tray, portalShortcuts = false, xwayland = false;
    };
    for (const Case c : {Case{false, true}, Case{true, true}, Case{true, false}, Case{true, true, true},
                         Case{true, true, false, true}}) {
        services.wayland = [c] { return c.wayland; };
        services.ownWindowsUnderXWayland = [c] { return c.xwayland; };
        services.trayAvailable = [c] { return c.tray; };
        services.portalShortcuts = [c] { return c.portalShortcuts; };
        auto window = open();
        const auto notes = window->findChildren<QLabel*>("waylandNote");
        ASSERT_EQ(notes.size(), c.wayland ? 1 : 0);
        // Quillmere's own native Wayland windows are in every recording: no toggle pretends
        // otherwise. Under XWayland it keeps them out as on X11, and the choice is there.
        const bool choice = !c.wayland || c.xwayland;
        EXPECT_EQ(window->findChildren<QLabel*>("showSelfOnWayland").size(), choice ? 0 : 1);
        EXPECT_EQ(window->findChildren<QWidget*>("showSelfInRecordings").size(), choice ? 1 : 0);
        if (!c.wayland) continue;
        if (c.portalShortcuts) {
            // The desktop's portal binds the hot keys: they work everywhere.
            EXPECT_TRUE(notes.front()->text().contains("global shortcuts"));
            EXPECT_FALSE(notes.front()->text().contains("keyboard focus"));
            continue;
        }
        // The tray is named only where the desktop shows one.
        EXPECT_EQ(notes.front()->text().contains("tray menu"), c.tray);
        EXPECT_TRUE(notes.front()->text().contains("keyboard focus"));
        window->tabs()->setCurrentIndex(1);
        pump();
        save(window.get(), c.xwayland ? "settings-recording-xwayland.png"
                           : c.tray   ? "settings-recording-wayland.png"
                                      : "settings-recording-wayland-no-tray.png");
    }
}

TEST_F(SettingsWindowTest, ClicksAndKeysOnWaylandAskThroughPolkitAndStop) {
    bool allowed = false, polkit = true;
    std::optional<std::string> answer;
    int asked = 0;
    WaylandInputConsent::Services consent;
    consent.probes.accountReadsDevices = [] { return false; };
    consent.probes.polkitAvailable = [&polkit] { return polkit; };
    consent.allowed = [&allowed] { return allowed; };
    consent.setAllowed = [&allowed](bool on) { allowed = on; };
    consent.askPolkit = [&answer, &asked] {
        ++asked;
        return answer;
    };
    services.wayland = [] { return true; };
    services.waylandInput = std::make_shared<WaylandInputConsent>(consent);
    auto window = open();
    window->tabs()->setCurrentIndex(1);
    pump();
    auto* state = window->findChild<QLabel*>("waylandInputState");
    auto* button = window->findChild<QPushButton*>("waylandInputAction");
    ASSERT_TRUE(state && button);
    EXPECT_TRUE(state->text().contains("may not read the keyboards and mice"));
    EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(button->text(), QString::fromUtf8("Allow…"));
    save(window.get(), "settings-recording-wayland-ask.png");
    // Refused: nothing is kept, and the person is told why.
    answer = "Reading clicks and keys was not allowed: the password was not given.";
    button->click();
    const auto waitFor = [](auto done) {
        for (int i = 0; i < 6000 && !done(); ++i) {
            QApplication::processEvents();
            QThread::msleep(5);
        }
        return done();
    };
    ASSERT_TRUE(waitFor([&] { return !told.empty() && button->isEnabled(); }));
    EXPECT_EQ(told.back(), *answer);
    EXPECT_FALSE(allowed);
    // Allowed: kept, and the button takes it back.
    answer.reset();
    button->click();
    ASSERT_TRUE(waitFor([&] { return allowed && button->isEnabled(); }));
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(state->text().contains("Allowed through polkit"));
    EXPECT_EQ(button->text(), "Stop");
    save(window.get(), "settings-recording-wayland-allowed.png");
    button->click();
    pump();
    EXPECT_FALSE(allowed);
    EXPECT_EQ(asked, 2);
    // Without polkit the row says how to join the group, and has no button.
    polkit = false;
    window->refresh();
    pump();
    EXPECT_TRUE(state->text().contains("usermod -aG input"));
    EXPECT_FALSE(button->isVisible());
}

// ---- The shortcut recorder ----------------------------------------------------------------------

TEST(ShortcutCaptureTest, KeysWhileWaiting) {
    using K = ShortcutDecision::Kind;
    const std::uint32_t ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier, alt = Qt::AltModifier,
                        meta = Qt::MetaModifier;
    struct Case {
        ShortcutKeyPress press;
        ShortcutDecision decision;
    };
    const std::vector<Case> cases = {
        {{Qt::Key_R, 0, 'r'}, {K::keepWaiting, {}}},
        {{Qt::Key_R, shift, 'R'}, {K::keepWaiting, {}}},
        {{Qt::Key_R, ctrl | shift, 'R'}, {K::accept, KeyCombo{15, 0x300}}},
        {{Qt::Key_Return, ctrl | alt, 0}, {K::accept, KeyCombo{36, 0x900}}},
        {{Qt::Key_R, ctrl | meta, 0}, {K::accept, KeyCombo{15, 0x1100}}},
        // Shift with a digit reports the shifted character; the key is still "1".
        {{Qt::Key_Exclam, ctrl | shift, '!'}, {K::accept, KeyCombo{18, 0x300}}},
        {{Qt::Key_F5, alt, 0}, {K::accept, KeyCombo{96, 0x800}}},
        // A modifier alone keeps waiting for the key.
        {{Qt::Key_Control, ctrl, 0}, {K::keepWaiting, {}}},
        {{Qt::Key_Escape, ctrl, 0}, {K::cancel, {}}},
        {{Qt::Key_Backspace, 0, 0}, {K::clear, {}}},
        {{Qt::Key_Delete, 0, 0}, {K::clear, {}}},
    };
    for (const Case& c : cases) EXPECT_EQ(decideShortcut(c.press), c.decision) << c.press.qtKey;
}

TEST_F(SettingsWindowTest, TheRecorderStoresWhatIsPressedAndRegistersAgain) {
    auto window = open();
    window->tabs()->setCurrentIndex(3);
    pump();
    ShortcutRecorder* recorder = window->shortcutsPane()->recorder(HotkeyAction::restart);
    EXPECT_EQ(recorder->text(), "None");
    recorder->click();
    EXPECT_EQ(recorder->text(), "Press keys…");
    keyClick(recorder, Qt::Key_R);
    keyClick(recorder, Qt::Key_R, Qt::ShiftModifier);
    EXPECT_EQ(recorder->text(), "Press keys…");
    EXPECT_TRUE(registrations.empty());
    keyClick(recorder, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(recorder->text(), "Ctrl+Shift+R");
    EXPECT_EQ(reread()->hotkeyFor(HotkeyAction::restart), (KeyCombo{15, 0x300}));
    EXPECT_EQ(registrations, std::vector<bool>{false}) << "outside a take only the two idle hot keys";

    // Escape leaves the combination; a second click ends recording without change.
    recorder->click();
    keyClick(recorder, Qt::Key_Escape);
    EXPECT_EQ(recorder->text(), "Ctrl+Shift+R");
    recorder->click();
    recorder->click();
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(registrations.size(), 1u);

    // Backspace clears it for good: the default does not come back.
    taking = true;
    ShortcutRecorder* start = window->shortcutsPane()->recorder(HotkeyAction::startStop);
    start->click();
    keyClick(start, Qt::Key_Backspace);
    EXPECT_EQ(start->text(), "None");
    EXPECT_EQ(reread()->hotkeyFor(HotkeyAction::startStop), std::nullopt);
    EXPECT_EQ(registrations.back(), true) << "during a take all six";

    // Leaving the tab stops a recorder that waits.
    recorder->click();
    window->tabs()->setCurrentIndex(0);
    pump();
    EXPECT_FALSE(recorder->isRecording());
}

// ---- The first-run checklist ----------------------------------------------------------------------

OnboardingProbes probesWith(bool x, bool sound, bool a11y, bool cameraRefused, bool cameraPresent) {
    OnboardingProbes probes;
    probes.permissions.xSession = [x] { return x; };
    probes.permissions.soundServer = [sound] { return sound; };
    probes.permissions.accessibilityBus = [a11y] { return a11y; };
    probes.permissions.cameraRefused = [cameraRefused] { return cameraRefused; };
    probes.cameraPresent = [cameraPresent] { return cameraPresent; };
    return probes;
}

TEST(OnboardingChecklistTest, RowsSayWhatThisComputerOffers) {
    const auto available = [](const OnboardingChecklist& list) {
        std::vector<bool> flags;
        for (const auto& row : list.rows()) {
            flags.push_back(row.available);
            EXPECT_EQ(row.missing.empty(), row.available) << row.title;
        }
        return flags;
    };
    OnboardingChecklist all(probesWith(true, true, true, false, true));
    EXPECT_EQ(available(all), (std::vector<bool>{true, true, true, true}));
    EXPECT_TRUE(OnboardingChecklist::canContinue(all.rows()));
    // The optional rows never block Continue.
    OnboardingChecklist screenOnly(probesWith(true, false, false, false, false));
    EXPECT_EQ(available(screenOnly), (std::vector<bool>{true, false, false, false}));
    EXPECT_TRUE(OnboardingChecklist::canContinue(screenOnly.rows()));
    EXPECT_EQ(screenOnly.rows()[1].missing, "No camera is connected. Plug one in to record yourself beside the screen.");
    // A camera this user may not open says how to fix it.
    OnboardingChecklist refused(probesWith(true, true, true, true, true));
    EXPECT_NE(refused.rows()[1].missing.find("\"video\" group"), std::string::npos);
    OnboardingChecklist noScreen(probesWith(false, true, true, false, true));
    EXPECT_FALSE(OnboardingChecklist::canContinue(noScreen.rows()));
    // On Wayland the screen row says, once, what the desktop asks and what it withholds.
    OnboardingProbes onWayland = probesWith(true, true, true, false, true);
    onWayland.wayland = [] { return true; };
    const std::string said = OnboardingChecklist(onWayland).rows()[0].explanation;
    EXPECT_NE(said.find("which screen or window to share"), std::string::npos);
    EXPECT_EQ(all.rows()[0].explanation, "Required, to capture your screen.");
}

TEST(OnboardingChecklistTest, AnAvailableMicrophoneRecordsFromTheDefaultInputAfterTheFirstRun) {
    const std::vector<CaptureDeviceInfo> mics{{"default.source", "Built-in Audio"}, {"usb.source", "USB Headset"}};
    const OnboardingChecklist withMic(probesWith(true, true, false, false, true));
    const OnboardingChecklist withoutMic(probesWith(true, false, false, false, true));
    EXPECT_EQ(OnboardingChecklist::microphoneAfterFirstRun(withMic.rows(), mics), "default.source");
    EXPECT_EQ(OnboardingChecklist::microphoneAfterFirstRun(withMic.rows(), {}), std::nullopt) << "no input at all";
    EXPECT_EQ(OnboardingChecklist::microphoneAfterFirstRun(withoutMic.rows(), mics), std::nullopt);
}

TEST(OnboardingWindowTest, ContinueWaitsForTheScreenAndTheChecklistIsReadAgain) {
    fs::create_directories(shots);
    bool screen = false;
    OnboardingProbes probes = probesWith(true, true, false, false, false);
    probes.permissions.xSession = [&screen] { return screen; };
    OnboardingWindow window(probes);
    int done = 0;
    window.onDone = [&done] { ++done; };
    window.show();
    pump();
    EXPECT_FALSE(window.continueButton()->isEnabled());
    EXPECT_TRUE(window.hint()->isVisible());
    window.grab().save(QString::fromStdString((shots / "onboarding-no-screen.png").string()));
    screen = true;
    window.refresh();
    pump();
    EXPECT_TRUE(window.continueButton()->isEnabled());
    EXPECT_FALSE(window.hint()->isVisible());
    window.grab().save(QString::fromStdString((shots / "onboarding.png").string()));
    window.continueButton()->click();
    EXPECT_EQ(done, 1);
}

// A Wayland desktop without screen sharing (no portal, or no PipeWire): the row says what to
// install or start, the hint below fits a Wayland session, and no text lies over another.
TEST(OnboardingWindowTest, WaylandWithoutScreenSharingSaysWhatToInstallInTextsApart) {
    fs::create_directories(shots);
    const testing::ScopedEnvironment portal("QM_CAPTURE", "portal");
    struct Case {
        bool portalAnswers, pipeWire;
        const char* missing;
        const char* shot;
    };
    for (const Case& c : {Case{false, true, portalMissingSentence, "onboarding-wayland-no-portal.png"},
                          Case{true, false, pipeWireMissingSentence, "onboarding-wayland-no-pipewire.png"}}) {
        OnboardingProbes probes = probesWith(c.portalAnswers, true, false, false, false);
        probes.permissions.pipeWire = [c] { return c.pipeWire; };
        probes.wayland = [] { return true; };
        OnboardingWindow window(probes);
        window.show();
        pump();
        EXPECT_FALSE(window.continueButton()->isEnabled());
        EXPECT_EQ(window.rows().front().missing, c.missing);
        ASSERT_TRUE(window.hint()->isVisible());
        EXPECT_TRUE(window.hint()->text().contains("screen sharing")) << window.hint()->text().toStdString();
        EXPECT_FALSE(window.hint()->text().contains("X session"));
        const QLabel* missing = window.findChild<QLabel*>("missing");
        ASSERT_NE(missing, nullptr);
        // Every text of the row's card stands apart from the others, each whole inside the card.
        const QWidget* card = missing->parentWidget();
        std::vector<QRect> texts;
        for (const QLabel* label : card->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            if (!label->text().isEmpty()) texts.push_back(label->geometry());
        ASSERT_GE(texts.size(), 3u);
        for (std::size_t i = 0; i < texts.size(); ++i) {
            EXPECT_TRUE(card->rect().contains(texts[i])) << c.shot << ": text " << i;
            for (std::size_t j = i + 1; j < texts.size(); ++j)
                EXPECT_FALSE(texts[i].intersects(texts[j])) << c.shot << ": texts " << i << " and " << j;
        }
        EXPECT_GE(window.hint()->geometry().top(), card->geometry().bottom()) << c.shot;
        window.grab().save(QString::fromStdString((shots / c.shot).string()));
    }
}

TEST(OnboardingWindowTest, WaylandDesktopIsExplainedInTheScreenRow) {
    fs::create_directories(shots);
    OnboardingProbes probes = probesWith(true, true, false, false, false);
    probes.wayland = [] { return true; };
    bool allowed = false;
    WaylandInputConsent::Services consent;
    consent.probes.accountReadsDevices = [] { return false; };
    consent.probes.polkitAvailable = [] { return true; };
    consent.allowed = [&allowed] { return allowed; };
    consent.setAllowed = [&allowed](bool on) { allowed = on; };
    consent.askPolkit = [] { return std::optional<std::string>(); };
    probes.waylandInput = std::make_shared<WaylandInputConsent>(consent);
    OnboardingWindow window(probes);
    window.show();
    pump();
    EXPECT_TRUE(window.continueButton()->isEnabled());
    window.grab().save(QString::fromStdString((shots / "onboarding-wayland.png").string()));
    // The row's button asks through polkit; once allowed, the row has its check.
    auto* ask = window.findChild<QPushButton*>("rowAction");
    ASSERT_NE(ask, nullptr);
    ask->click();
    for (int i = 0; i < 6000 && !(allowed && window.rows().back().available); ++i) {
        QApplication::processEvents();
        QThread::msleep(5);
    }
    EXPECT_TRUE(allowed);
    EXPECT_TRUE(window.rows().back().available);
    EXPECT_EQ(window.findChild<QPushButton*>("rowAction"), nullptr);
    pump();
    window.grab().save(QString::fromStdString((shots / "onboarding-wayland-allowed.png").string()));
}

}  // namespace
}  // namespace qm
