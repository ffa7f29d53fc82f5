// The recording controls as windows, offscreen: the countdown and the recording panel over a
// coordinator's take, Escape during the countdown, the camera bubble on a fake camera, the
// speaker notes, and the interface snapshots.
#include <gtest/gtest.h>

#include <QAbstractAnimation>
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>

#include <fstream>

#include "../shell/shell_fakes.hpp"
#include "app/controls/dock_style.hpp"
#include "app/look/theme.hpp"
#include "app/shell/app_coordinator.hpp"
#include "app/shell/picker_panels.hpp"
#include "app/shell/render_ui_mode.hpp"
#include "capture/control_windows.hpp"

namespace qm {
namespace {

using State = AppCoordinator::State;

// The real panels, on a desktop whose screen may be recorded.
class OffscreenPanels : public PickerPanels {
public:
    using PickerPanels::PickerPanels;
    bool screenCaptureAccess() override { return true; }
};

class RecordingPanels : public test::CoordinatorFixture {
protected:
    void SetUp() override {
        test::CoordinatorFixture::SetUp();
        live = std::make_unique<OffscreenPanels>(*settings, inputs);
        live->setScheduler(&scheduler);
        AppCoordinator::Services services{*live, scheduler, inputs, *settings, [](bool) {},
                                          [this](const CaptureRequest& request) -> std::unique_ptr<CaptureTake> {
                                              takes.requests.push_back(request);
                                              return std::make_unique<test::FakeTake>(request, takes, scheduler);
                                          },
                                          {}};
        coordinator = std::make_unique<AppCoordinator>(std::move(services));
        live->setCoordinator(coordinator.get());
    }
    void TearDown() override {
        live->setCoordinator(nullptr);
        coordinator.reset();
        live.reset();
        test::CoordinatorFixture::TearDown();
    }

    std::unique_ptr<PickerPanels> live;
};

// Drives every Qt animation by a clock the test moves, so a sweep's progress never depends
// on how fast the machine runs the test.
class SteppedAnimationClock : public QAnimationDriver {
public:
    SteppedAnimationClock() { install(); }
    ~SteppedAnimationClock() override { uninstall(); }
    qint64 elapsed() const override { return now_; }
    void advanceBy(qint64 milliseconds) {
        // Animations started meanwhile join the clock through the event loop.
        QApplication::processEvents();
        QApplication::processEvents();
        advance();
        now_ += milliseconds;
        advance();
    }

private:
    qint64 now_ = 0;
};

void pressEscape() {
    QWidget* target = QApplication::topLevelWidgets().isEmpty() ? nullptr : QApplication::topLevelWidgets().front();
    ASSERT_NE(target, nullptr);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

TEST_F(RecordingPanels, CountdownThenRecordingControlsFollowTheTake) {
    coordinator->startRecording(CaptureTarget::display(1), 3);
    ASSERT_NE(live->countdown(), nullptr);
    FloatingPanel* countdown = live->countdown()->panel();
    EXPECT_TRUE(countdown->isVisible());
    EXPECT_EQ(countdown->size(), QSize(170, 170));
    EXPECT_TRUE(countdown->testAttribute(Qt::WA_TransparentForMouseEvents));
    const auto countdownID = static_cast<std::uint32_t>(countdown->winId());
    EXPECT_TRUE(live->controlWindows().count(countdownID));
    // The capture knows it as a control window while it is shown, and forgets it after.
    EXPECT_TRUE(recordingControlWindows().count(countdownID));
    live->countdown()->view()->refresh();
    EXPECT_EQ(live->countdown()->view()->shownValue(), 3);
    EXPECT_DOUBLE_EQ(live->countdown()->view()->arcFraction(), 1.0);
    SteppedAnimationClock animations;
    scheduler.advanceTo(1.0);
    CountdownView* dial = live->countdown()->view();
    dial->refresh();
    EXPECT_EQ(dial->shownValue(), 2);
    // The arc sweeps from the full ring down to two thirds over 0.9 s of the second.
    EXPECT_NEAR(dial->arcFraction(), 1.0, 0.02);
    animations.advanceBy(200);
    EXPECT_LT(dial->arcFraction(), 1.0);
    EXPECT_GT(dial->arcFraction(), 2.0 / 3);
    std::filesystem::path shots = std::filesystem::path(QM_BIN_DIR).parent_path() / "screenshots";
    std::filesystem::create_directories(shots);
    dial->grab().save(QString::fromStdString((shots / "countdown-changing.png").string()));
    animations.advanceBy(700);
    EXPECT_NEAR(dial->arcFraction(), 2.0 / 3, 1e-9);

    scheduler.advanceTo(3.0);
    EXPECT_EQ(coordinator->state(), State::recording);
    EXPECT_EQ(live->countdown(), nullptr);
    EXPECT_FALSE(recordingControlWindows().count(countdownID));
    RecordingHUDController* hud = live->recordingControls();
    ASSERT_NE(hud, nullptr);
    EXPECT_TRUE(hud->panel()->isVisible());
    EXPECT_EQ(hud->panel()->size(), QSize(330, 48));
    EXPECT_TRUE(recordingControlWindows().count(static_cast<std::uint32_t>(hud->panel()->winId())));
    RecordingHUDView* view = hud->view();

    // Pause turns the dot yellow and steady and offers Resume; again restores Pause.
    view->button("pause")->click();
    EXPECT_EQ(coordinator->state(), State::paused);
    EXPECT_TRUE(view->look().dotYellow);
    EXPECT_EQ(view->look().dotOpacity, 1.0);
    EXPECT_EQ(view->button("pause")->toolTip(), "Resume");
    view->button("pause")->click();
    EXPECT_EQ(coordinator->state(), State::recording);
    EXPECT_FALSE(view->look().dotYellow);
    EXPECT_EQ(view->button("pause")->toolTip(), "Pause");

    // The flag mark and a warning both fit in the 330-point row.
    coordinator->handleHotkey(HotkeyAction::flag);
    live->setRecordingControlsWarning("Less than 2 GB free");
    EXPECT_TRUE(view->flagMark()->isVisibleTo(view));
    EXPECT_TRUE(view->warningSign()->isVisibleTo(view));
    EXPECT_EQ(view->warningSign()->toolTip(), "Less than 2 GB free");
    view->layout()->activate();
    const QRect finish = view->button("finish")->geometry();
    EXPECT_GE(view->findChild<QWidget*>()->geometry().left(), 0);
    EXPECT_LE(finish.right(), 330 - 7);
    view->button("pause")->click();
    // For a person to look at: paused, with the flag and the warning.
    view->grab().save(QString::fromStdString((shots / "recording-panel-paused-flag-warning.png").string()));
    view->button("pause")->click();
    scheduler.advanceBy(1.3);
    EXPECT_FALSE(view->flagMark()->isVisibleTo(view));

    // Hiding from the context menu leaves the recording running; finishing still works.
    view->hideFromMenu();
    EXPECT_FALSE(hud->panel()->isVisible());
    EXPECT_EQ(coordinator->state(), State::recording);
    view->button("finish")->click();
    EXPECT_NE(coordinator->state(), State::recording);

    // The next take shows the panel again, without the old warning.
    coordinator->startRecording(CaptureTarget::display(1), 0);
    scheduler.advanceBy(0.1);
    ASSERT_EQ(coordinator->state(), State::recording);
    EXPECT_EQ(live->recordingControls(), hud);
    EXPECT_TRUE(hud->panel()->isVisible());
    EXPECT_FALSE(view->warningSign()->isVisibleTo(view));
}

TEST_F(RecordingPanels, EscapeDuringTheCountdownCancelsTheTake) {
    coordinator->startRecording(CaptureTarget::display(1), 3);
    ASSERT_NE(live->countdown(), nullptr);
    pressEscape();
    scheduler.advanceBy(0.1);
    EXPECT_EQ(live->countdown(), nullptr);
    EXPECT_EQ(takes.cancelled, 1);
    EXPECT_NE(coordinator->state(), State::recording);
    // With the countdown gone Escape is the program's own again.
    QWidget probe;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&probe, &press);
    EXPECT_EQ(takes.cancelled, 1);
}

TEST_F(RecordingPanels, EveryControlIsAFramelessToolWindowAboveTheOthers) {
    coordinator->startRecording(CaptureTarget::display(1), 3);
    ASSERT_NE(live->countdown(), nullptr);
    live->showRecordingControls(std::nullopt);
    live->showCameraBubble();
    live->toggleSpeakerNotes();
    struct Case {
        const char* name;
        QWidget* window;
        bool takesKeys;
        bool clickThrough;
    };
    const Case cases[] = {
        {"countdown", live->countdown()->panel(), false, true},
        {"recording panel", live->recordingControls()->panel(), false, false},
        {"camera bubble", live->cameraBubble()->panel(), false, false},
        {"speaker notes", live->speakerNotes()->panel(), true, false},
    };
    for (const Case& c : cases) {
        const Qt::WindowFlags flags = c.window->windowFlags();
        EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool) << c.name;
        EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint)) << c.name;
        EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint)) << c.name;
        EXPECT_EQ(flags.testFlag(Qt::WindowDoesNotAcceptFocus), !c.takesKeys) << c.name;
        EXPECT_EQ(flags.testFlag(Qt::WindowTransparentForInput), c.clickThrough) << c.name;
        EXPECT_TRUE(c.window->testAttribute(Qt::WA_ShowWithoutActivating)) << c.name;
        EXPECT_TRUE(live->controlWindows().count(static_cast<std::uint32_t>(c.window->winId()))) << c.name;
    }
    live->speakerNotes()->close();
    live->hideCameraBubble();
    live->hideRecordingControls();
}

// A camera that hands out whatever the test gives it.
class FakeFeed : public CameraPreviewFeed {
public:
    int watch(Watcher watcher) override {
        watchers[++next] = std::move(watcher);
        return next;
    }
    void unwatch(int token) override { watchers.erase(token); }
    void send(std::shared_ptr<const PixelBuffer> picture) {
        for (auto& [token, w] : watchers) w(picture);
    }
    std::map<int, Watcher> watchers;
    int next = 0;
};

// Left half red, right half blue, in BGRA.
std::shared_ptr<PixelBuffer> halves(int w, int h) {
    auto picture = std::make_shared<PixelBuffer>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = picture->row(y) + x * 4;
            const bool left = x < w / 2;
            p[0] = left ? 0 : 255;
            p[2] = left ? 255 : 0;
            p[3] = 255;
        }
    return picture;
}

TEST_F(RecordingPanels, CameraBubbleWatchesTheCameraMirroredAndStaysRound) {
    FakeFeed first, second;
    live->setCameraFeed(&first);
    live->showCameraBubble();
    CameraPreviewPanel* bubble = live->cameraBubble();
    ASSERT_NE(bubble, nullptr);
    EXPECT_TRUE(bubble->panel()->isVisible());
    EXPECT_EQ(bubble->panel()->size(), QSize(200, 200));
    EXPECT_EQ(first.watchers.size(), 1u);

    // The same camera again keeps its watch; the picture arrives on the main thread.
    live->showCameraBubble();
    EXPECT_EQ(bubble->hostView()->watchesMade(), 1);
    first.send(halves(64, 48));
    QApplication::processEvents();
    ASSERT_FALSE(bubble->hostView()->picture().isNull());
    const QImage shown = bubble->hostView()->grab().toImage();
    // Mirrored: the camera's left (red) is on the bubble's right.
    const QColor left = shown.pixelColor(shown.width() / 4, shown.height() / 2);
    const QColor right = shown.pixelColor(shown.width() * 3 / 4, shown.height() / 2);
    EXPECT_GT(left.blue(), 200);
    EXPECT_GT(right.red(), 200);
    // Round: the corner is not picture.
    EXPECT_LT(shown.pixelColor(2, 2).alpha(), 40);

    // A moved bubble keeps its place when the camera changes.
    bubble->panel()->move(40, 50);
    live->setCameraFeed(&second);
    live->showCameraBubble();
    EXPECT_EQ(bubble->panel()->pos(), QPoint(40, 50));
    EXPECT_TRUE(first.watchers.empty());
    EXPECT_EQ(second.watchers.size(), 1u);

    // Resizing stays square within 120 to 400 points.
    bubble->panel()->resize(600, 500);
    EXPECT_EQ(bubble->panel()->size(), QSize(400, 400));
    bubble->panel()->resize(90, 130);
    EXPECT_EQ(bubble->panel()->size(), QSize(130, 130));

    // Hiding stops watching; showing again starts a fresh watch.
    live->hideCameraBubble();
    EXPECT_FALSE(bubble->panel()->isVisible());
    EXPECT_TRUE(second.watchers.empty());
    live->showCameraBubble();
    EXPECT_EQ(second.watchers.size(), 1u);
    live->hideCameraBubble();
}

TEST_F(RecordingPanels, ThePickerForgetsWhatWasHoveredWhenItHides) {
    live->showPickerBar();
    PickerBar* bar = live->pickerBar();
    ASSERT_NE(bar, nullptr);
    const auto* hint = bar->findChild<DockLabel*>("pickerHint");
    ASSERT_NE(hint, nullptr);
    const QString resting = hint->text();
    QToolButton* mic = bar->buttonFor("mic");
    QToolButton* window = bar->buttonFor("window");
    // The pointer on the microphone, then on Window, whose window list takes the pointer and
    // ends the take's picking: neither button ever hears it leave.
    for (QToolButton* button : {mic, window}) {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(button, &enter);
        button->setAttribute(Qt::WA_UnderMouse, true);
    }
    EXPECT_NE(hint->text(), resting);
    live->hidePickerBar();
    live->showPickerBar();
    EXPECT_EQ(hint->text(), resting);
    EXPECT_FALSE(mic->underMouse());
    EXPECT_FALSE(window->underMouse());

    // A menu that closes with the pointer away from its button leaves the button.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(mic, &enter);
    EXPECT_NE(hint->text(), resting);
    QMenu* menu = bar->menuFor("mic");
    ASSERT_NE(menu, nullptr);
    QCursor::setPos(bar->mapToGlobal(QPoint(-400, -400)));
    emit menu->aboutToHide();
    QCoreApplication::processEvents();
    EXPECT_EQ(hint->text(), resting);
    live->hidePickerBar();
}

TEST_F(RecordingPanels, SpeakerNotesEditScrollPauseAndClose) {
    // The picker's "Speaker notes" option opens the window and closes it again.
    live->showPickerBar();
    ASSERT_NE(live->pickerBar(), nullptr);
    live->pickerBar()->chooseOption("notes");
    ASSERT_NE(live->speakerNotes(), nullptr);
    EXPECT_TRUE(live->speakerNotes()->isVisible());
    live->pickerBar()->chooseOption("notes");
    EXPECT_FALSE(live->speakerNotes()->isVisible());
    live->hidePickerBar();

    live->toggleSpeakerNotes();
    SpeakerNotesController* notes = live->speakerNotes();
    ASSERT_NE(notes, nullptr);
    EXPECT_TRUE(notes->isVisible());
    EXPECT_EQ(notes->panel()->minimumSize(), QSize(280, 160));
    SpeakerNotesView* view = notes->view();
    EXPECT_EQ(view->primaryButton()->text(), "Start Prompter");
    EXPECT_FALSE(view->primaryButton()->isEnabled());
    // A recording does not start a prompter without notes.
    live->startPrompterIfVisible();
    EXPECT_FALSE(notes->model().running());

    view->editor()->setPlainText("First point\nSecond point");
    EXPECT_EQ(settings->speakerNotes(), "First point\nSecond point");
    EXPECT_TRUE(view->primaryButton()->isEnabled());
    live->startPrompterIfVisible();
    EXPECT_TRUE(notes->model().running());
    EXPECT_TRUE(view->prompter()->isVisibleTo(view));
    for (int i = 0; i < 300; ++i) view->step();
    EXPECT_NEAR(notes->model().offset(), 300, 1e-6);
    view->primaryButton()->click();
    EXPECT_EQ(view->primaryButton()->text(), "Resume");
    EXPECT_TRUE(view->stopButton()->isVisibleTo(view));
    view->step();
    EXPECT_NEAR(notes->model().offset(), 300, 1e-6);
    view->stopButton()->click();
    EXPECT_EQ(notes->model().offset(), 0);
    EXPECT_TRUE(view->editor()->isVisibleTo(view));

    // The opacity slider changes the background, not the text.
    view->slider("opacity")->setValue(0);
    EXPECT_NEAR(settings->prompterOpacity(), 0.3, 1e-9);
    view->slider("speed")->setValue(1000);
    EXPECT_NEAR(settings->prompterSpeed(), 120, 1e-9);
    const QImage faint = view->grab().toImage();
    EXPECT_LT(faint.pixelColor(view->width() / 2, view->height() - 20).alpha(), 100);

    // The close button keeps the notes; the hot key shows the window and runs the prompter.
    notes->startScrolling();
    view->closeButton()->click();
    EXPECT_FALSE(notes->isVisible());
    EXPECT_FALSE(notes->model().active());
    EXPECT_EQ(settings->speakerNotes(), "First point\nSecond point");
    live->togglePrompter();
    EXPECT_TRUE(notes->isVisible());
    EXPECT_TRUE(notes->model().running());
    notes->close();
}

struct Png {
    QImage image;
    QColor at(double xPoints, double yPoints) const {
        return image.pixelColor(static_cast<int>(xPoints * 2), static_cast<int>(yPoints * 2));
    }
};

void expectNear(const QColor& c, int r, int g, int b, int tolerance, const char* what) {
    EXPECT_NEAR(c.red(), r, tolerance) << what;
    EXPECT_NEAR(c.green(), g, tolerance) << what;
    EXPECT_NEAR(c.blue(), b, tolerance) << what;
}

TEST_F(RecordingPanels, SnapshotsAreDrawnAtTheirSizesWithTheirColours) {
    const std::filesystem::path folder = root / "not" / "yet" / "there";
    std::filesystem::create_directories(root / "stale");
    settings->setCountdown(3);
    renderInterfaceSnapshots(folder, *coordinator, *settings);
    std::map<std::string, Png> files;
    for (const char* name : {"recording-bar.png", "recording-hud.png", "ai-button.png", "menubar-glyph.png", "countdown.png"}) {
        QImage image(QString::fromStdString((folder / name).string()));
        ASSERT_FALSE(image.isNull()) << name;
        files[name] = Png{image.convertToFormat(QImage::Format_ARGB32)};
    }
    EXPECT_EQ(files["recording-hud.png"].image.size(), QSize(780, 216));
    EXPECT_EQ(files["countdown.png"].image.size(), QSize(420, 420));
    EXPECT_EQ(files["menubar-glyph.png"].image.size(), QSize(304, 236));
    EXPECT_EQ(files["ai-button.png"].image.height(), 2 * (44 + 28 + 20));

    // The gradient's corners, under the three controls drawn on it.
    for (const char* name : {"recording-bar.png", "recording-hud.png", "countdown.png"}) {
        const QImage& image = files[name].image;
        expectNear(image.pixelColor(0, 0), 38, 77, 89, 3, name);
        expectNear(image.pixelColor(image.width() - 1, image.height() - 1), 26, 31, 64, 3, name);
    }
    expectNear(files["ai-button.png"].image.pixelColor(0, 0), 22, 23, 26, 1, "ai-button surface");
    expectNear(files["menubar-glyph.png"].image.pixelColor(0, 0), 22, 23, 26, 1, "glyph surface");

    // The recording panel's dock is the opaque snapshot fill, its dot red at full strength,
    // its clock at zero (no flag, no warning).
    const Png& hud = files["recording-hud.png"];
    expectNear(hud.at(195, 34), 22, 24, 28, 4, "hud dock");
    // No yellow anywhere: no flag mark, no warning sign, the dot red.
    int yellow = 0;
    for (int y = 0; y < hud.image.height(); ++y)
        for (int x = 0; x < hud.image.width(); ++x) {
            const QColor c = hud.image.pixelColor(x, y);
            if (c.red() > 200 && c.green() > 170 && c.blue() < 90) ++yellow;
        }
    EXPECT_EQ(yellow, 0);
    // The finish button's red face near the trailing end.
    const QColor finish = hud.at(30 + 330 - 7 - 17 - 20, 45);
    EXPECT_GT(finish.red(), 200);
    EXPECT_LT(finish.green(), 120);

    // The countdown: accent arc from the top clockwise over two thirds, the faint track on
    // the left, the disc dark in between.
    const Png& countdown = files["countdown.png"];
    expectNear(countdown.at(105, 40), 61, 220, 151, 12, "arc at the top");
    expectNear(countdown.at(105, 170), 61, 220, 151, 12, "arc at the bottom");
    EXPECT_LT(countdown.at(40, 105).green(), 90) << "track on the left";
    EXPECT_LT(countdown.at(70, 105).green(), 40) << "disc";

    // The glyph: the white one's frame on the left, the black one on its white tile.
    const Png& glyph = files["menubar-glyph.png"];
    expectNear(glyph.at(41.2, 59), 255, 255, 255, 40, "white frame");
    expectNear(glyph.at(76.5, 59), 255, 255, 255, 3, "white tile");
    expectNear(glyph.at(93.4, 59), 0, 0, 0, 40, "black middle bar");

    // Files already there are replaced.
    std::ofstream(folder / "countdown.png") << "old";
    renderInterfaceSnapshots(folder, *coordinator, *settings);
    EXPECT_EQ(QImage(QString::fromStdString((folder / "countdown.png").string())).size(), QSize(420, 420));
}

TEST(DockStyles, SnapshotFillHoverHighlightAndLabelFade) {
    // The dock: opaque surface at 0.95 in snapshots, 0.92 over a translucent window, else solid.
    DockStyle::setSnapshot(true);
    EXPECT_NEAR(DockStyle::fill(true).alphaF(), 0.95, 0.005);
    DockStyle::setSnapshot(false);
    EXPECT_NEAR(DockStyle::fill(true).alphaF(), 0.92, 0.005);
    EXPECT_EQ(DockStyle::fill(false).alphaF(), 1.0);
    EXPECT_EQ(DockStyle::fill(false).rgb(), Theme::surface.rgb());

    // The highlight under plain buttons: none at rest, 0.07 under the pointer, 0.14 pressed.
    struct Case {
        bool pressed, hover;
        int alpha;
    };
    for (const Case c : {Case{false, false, 0}, Case{false, true, 18}, Case{true, false, 36}, Case{true, true, 36}}) {
        QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        DockStyle::paintHoverHighlight(p, QRectF(0, 0, 40, 40), c.pressed, c.hover);
        p.end();
        EXPECT_NEAR(qAlpha(image.pixel(20, 20)), c.alpha, 1) << c.pressed << c.hover;
    }

    // A label fades a new text in; the same text again does nothing.
    DockLabel label;
    label.setText("Click the display you want");
    EXPECT_TRUE(label.fading());
    QElapsedTimer timer;
    timer.start();
    while (label.fading() && timer.elapsed() < 30000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(label.fading());
    label.setText("Click the display you want");
    EXPECT_FALSE(label.fading());
    label.setText("Drag to choose an area");
    EXPECT_TRUE(label.fading());
    EXPECT_EQ(label.text(), "Drag to choose an area");
    EXPECT_GT(label.sizeHint().width(), 26);
    EXPECT_EQ(label.sizeHint().height() - 24, 28);
}

TEST(InterfaceSnapshotMode, TheProgramPrintsNothingAndExitsCleanly) {
    const QString folder = QString::fromStdString((std::filesystem::temp_directory_path() / "qm-render-ui-run").string());
    QDir(folder).removeRecursively();
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", folder + "/config");
    env.insert("XDG_DATA_HOME", folder + "/data");
    run.setProcessEnvironment(env);
    run.start(QString(QM_BIN_DIR) + "/quillmere", {"--render-ui", folder + "/out"});
    ASSERT_TRUE(run.waitForFinished(60000));
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), 0);
    EXPECT_EQ(run.readAllStandardOutput().toStdString(), "");
    EXPECT_EQ(run.readAllStandardError().toStdString(), "");
    for (const char* name : {"recording-bar.png", "recording-hud.png", "ai-button.png", "menubar-glyph.png", "countdown.png"})
        EXPECT_TRUE(QFile::exists(folder + "/out/" + name)) << name;
    QDir(folder).removeRecursively();
}

}  // namespace
}  // namespace qm
