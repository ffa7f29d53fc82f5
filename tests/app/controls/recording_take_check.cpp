// A whole take on a real X display, driven with xdotool through the program's own windows:
// the picker bar, an area dragged on the selection overlay, the countdown, three seconds of
// recording with the recording panel up, and Finish on that panel. The real capture writes
// the package. Screenshots go to build/screenshots for a person to look at. Runs under
// scripts/with-services.sh --x11 --pulse.
#include <gtest/gtest.h>

#include <QApplication>
#include <QAbstractButton>
#include <QElapsedTimer>
#include <QPainter>
#include <QScreen>
#include <QToolTip>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "app/shell/app_coordinator.hpp"
#include "app/shell/app_services.hpp"
#include "app/shell/controller_take.hpp"
#include "app/shell/picker_panels.hpp"
#include "core/settings/app_settings.hpp"
#include "platform/media/video_reader.hpp"
#include "support/screen_check.hpp"

namespace qm {
namespace {

// A home of this run's own, so nothing is written to the user's folders.
std::filesystem::path& testHome() {
    static std::filesystem::path home;
    return home;
}

using test::at;
using test::centreOf;
using test::pump;
using test::screen;
using test::screenshot;
using test::screenshotFolder;
using test::waitFor;
using test::xdotool;

// A bright desktop with a grid, so the dark controls stand out.
class Backdrop : public QWidget {
public:
    Backdrop() : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint) {
        setGeometry(QGuiApplication::primaryScreen()->geometry());
        // A desktop to the window manager: a focused frameless window of the screen's size
        // would count as a full-screen application, which managers stack above every panel.
        std::system(("xprop -id " + std::to_string(winId()) +
                     " -f _NET_WM_WINDOW_TYPE 32a -set _NET_WM_WINDOW_TYPE _NET_WM_WINDOW_TYPE_DESKTOP")
                        .c_str());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QLinearGradient g(0, 0, width(), height());
        g.setColorAt(0, QColor(236, 238, 242));
        g.setColorAt(1, QColor(204, 216, 232));
        p.fillRect(rect(), g);
        p.setPen(QColor(160, 170, 185));
        for (int x = 0; x < width(); x += 80) p.drawLine(x, 0, x, height());
        for (int y = 0; y < height(); y += 80) p.drawLine(0, y, width(), y);
    }
};

class RecordingTake : public ::testing::Test {
protected:
    void SetUp() override {
        // The capture writes through the shared settings, which live in this run's own home.
        settings = &AppServices::run().settings();
        settings->setOnboardingDone(true);
        settings->setProjectsFolderPath((testHome() / "Projects").string());
        settings->setMode(RecordingMode::display);
        settings->setCountdown(2);
        settings->setFrameRate(30);
        backdrop.show();
        pump(300);
        live = std::make_unique<PickerPanels>(*settings, inputs);
        live->onOpenProject = [this](const ProjectPackage& package) { opened.push_back(package); };
        coordinator = std::make_unique<AppCoordinator>(AppCoordinator::Services{
            *live, scheduler, inputs, *settings, [](bool) {}, controllerTakeFactory(), nullptr});
        live->setCoordinator(coordinator.get());
    }
    void TearDown() override {
        live->setCoordinator(nullptr);
        live->closeSelectionOverlay();
        live->hidePickerBar();
        coordinator.reset();
        live.reset();
    }

    AppSettings* settings = nullptr;
    Backdrop backdrop;
    QtShellScheduler scheduler;
    NoInputSessions inputs;
    std::unique_ptr<PickerPanels> live;
    std::unique_ptr<AppCoordinator> coordinator;
    std::vector<ProjectPackage> opened;
};

TEST_F(RecordingTake, PickAnAreaCountDownRecordAndFinish) {
    using State = AppCoordinator::State;
    coordinator->showPicker(true);
    ASSERT_TRUE(waitFor([&] { return live->pickerBar() && live->pickerBar()->isVisible() && live->overlay(); }, 60000));
    pump(600);

    // Area on the bar, then a drag on the overlay.
    xdotool("mousemove " + at(centreOf(live->pickerBar()->buttonFor("area"))) + " click 1");
    ASSERT_TRUE(waitFor([&] { return settings->mode() == RecordingMode::area; }, 60000));
    pump(600);
    xdotool("mousemove 240 160 mousedown 1");
    pump(150);
    xdotool("mousemove 480 320");
    pump(150);
    xdotool("mousemove 721 481");
    pump(300);
    xdotool("mouseup 1");
    pump(400);

    // Record: the countdown shows 2, then 1, in the middle of the screen.
    xdotool("mousemove " + at(centreOf(live->pickerBar()->buttonFor("record"))) + " click 1");
    ASSERT_TRUE(waitFor([&] { return live->countdown() != nullptr; }, 60000)) << "no countdown";
    const QRect frame = QGuiApplication::primaryScreen()->geometry();
    const QPoint middle = frame.center();
    ASSERT_TRUE(waitFor([&] { return qGray(screen().pixel(middle + QPoint(0, 40))) < 60; }, 60000));
    pump(150);
    const QImage countdown = screenshot("take-countdown.png");
    EXPECT_LT(qGray(countdown.pixel(middle + QPoint(-40, 0))), 60) << "the disc is dark over the bright desktop";
    // The arc's top, in the accent colour.
    const QColor top = countdown.pixelColor(live->countdown()->panel()->geometry().center().x(),
                                            live->countdown()->panel()->geometry().top() + 20);
    EXPECT_GT(top.green(), 150);
    EXPECT_LT(top.red(), 120);

    // Recording: the panel sits centred near the bottom, the countdown is gone.
    ASSERT_TRUE(waitFor([&] { return coordinator->state() == State::recording; }, 15000)) << "recording did not begin";
    RecordingHUDController* hud = live->recordingControls();
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(live->countdown(), nullptr);
    const QRect panel = hud->panel()->frameGeometry();
    EXPECT_NEAR(panel.center().x(), frame.center().x(), 2);
    EXPECT_NEAR(panel.bottom(), QGuiApplication::primaryScreen()->availableGeometry().bottom() - 24, 2);
    ASSERT_TRUE(waitFor([&] { return qGray(screen().pixel(panel.left() + 60, panel.center().y() - 14)) < 60; }, 60000));
    pump(1500);
    const QImage recording = screenshot("take-recording-panel.png");
    EXPECT_LT(qGray(recording.pixel(panel.left() + 60, panel.center().y() - 14)), 60);
    const QColor finish = recording.pixelColor(hud->view()->button("finish")->mapToGlobal(QPoint(17, 4)));
    EXPECT_GT(finish.red(), 200);
    EXPECT_LT(finish.green(), 130);
    // The clock has moved on.
    pump(1500);
    EXPECT_GE(coordinator->elapsed(), 2.5);

    // Finish on the panel: the take stops and its package opens.
    xdotool("mousemove " + at(centreOf(hud->view()->button("finish"))) + " click 1");
    ASSERT_TRUE(waitFor([&] { return !opened.empty(); }, 30000)) << "no package";
    EXPECT_FALSE(hud->panel()->isVisible());
    EXPECT_EQ(coordinator->state(), State::idle);
    const std::filesystem::path package = opened.front().url;
    EXPECT_TRUE(std::filesystem::is_directory(package)) << package;
    EXPECT_EQ(package.parent_path(), testHome() / "Projects");
    std::uintmax_t bytes = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(package))
        if (entry.is_regular_file()) bytes += entry.file_size();
    EXPECT_GT(bytes, 10000u);
}

// The program's own windows may be shown in a recording; its controls never are.
TEST_F(RecordingTake, ControlsStayOutWhenTheProgramsWindowsAreShown) {
    settings->setShowSelfInRecordings(true);
    const std::optional<ScreenInfo> main = live->mainScreen();
    ASSERT_TRUE(main && main->displayID);
    coordinator->startRecording(CaptureTarget::display(*main->displayID), 0);
    ASSERT_TRUE(waitFor([&] { return coordinator->state() == AppCoordinator::State::recording; }, 15000));
    RecordingHUDController* hud = live->recordingControls();
    ASSERT_NE(hud, nullptr);
    const QRect panel = hud->panel()->frameGeometry();
    ASSERT_TRUE(waitFor([&] { return qGray(screen().pixel(panel.left() + 60, panel.center().y() - 14)) < 60; }, 60000));
    pump(1500);
    coordinator->finishRecording();
    ASSERT_TRUE(waitFor([&] { return !opened.empty(); }, 30000)) << "no package";
    std::optional<std::filesystem::path> movie;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(opened.front().url))
        if (entry.path().filename() == "screen.mov") movie = entry.path();
    ASSERT_TRUE(movie);
    VideoReader reader(*movie);
    std::optional<VideoFrame> last;
    while (auto frame = reader.nextFrame()) last = std::move(frame);
    ASSERT_TRUE(last && last->pixels);
    const PixelBuffer& picture = *last->pixels;
    const double scale = static_cast<double>(picture.width) / main->frame.width;
    const auto grey = [&](QPoint p) {
        const std::uint8_t* px = picture.pixel(static_cast<int>(p.x() * scale), static_cast<int>(p.y() * scale));
        return (px[0] + px[1] + px[2]) / 3;
    };
    // The backdrop, one of the program's windows, is in the picture; the panel over it is not.
    EXPECT_GT(grey({60, 60}), 150);
    EXPECT_GT(grey({panel.left() + 60, panel.center().y() - 14}), 150) << "the recording panel was recorded";
}

// The panels never take the focus, and the warning sign says what it warns of only in its tool
// tip: the tip shows over a panel that is not the active window.
TEST_F(RecordingTake, TheWarningSignTellsItsWarningWhenThePointerRestsOnIt) {
    const std::string warning = "Disk space is low. Less than 2 GB is free.";
    live->showRecordingControls(std::nullopt);
    live->setRecordingControlsWarning(warning);
    RecordingHUDController* hud = live->recordingControls();
    ASSERT_NE(hud, nullptr);
    const QRect panel = hud->panel()->frameGeometry();
    ASSERT_TRUE(waitFor([&] { return qGray(screen().pixel(panel.left() + 60, panel.center().y() - 14)) < 60; }, 60000));
    QWidget* sign = hud->view()->warningSign();
    ASSERT_TRUE(sign->isVisible());
    EXPECT_FALSE(hud->panel()->isActiveWindow());
    const QPoint centre = centreOf(sign);
    xdotool("mousemove " + at(centre - QPoint(30, 0)));
    pump(200);
    xdotool("mousemove " + at(centre));
    EXPECT_TRUE(waitFor([&] { return QToolTip::isVisible() && QToolTip::text().toStdString() == warning; }, 15000))
        << "shown: " << QToolTip::isVisible() << " \"" << QToolTip::text().toStdString() << "\"";
    screenshot("recording-panel-warning-tip.png");
    xdotool("mousemove 10 10");
    live->hideRecordingControls();
}

TEST_F(RecordingTake, EscapeOnTheKeyboardCancelsTheCountdown) {
    settings->setCountdown(5);
    coordinator->startRecording(CaptureTarget::display(0), 5);
    ASSERT_TRUE(waitFor([&] { return live->countdown() != nullptr; }, 60000));
    pump(300);
    // Another window has the keyboard: the press still reaches the countdown.
    backdrop.activateWindow();
    xdotool("key Escape");
    ASSERT_TRUE(waitFor([&] { return live->countdown() == nullptr; }, 60000)) << "Escape did not cancel";
    ASSERT_TRUE(waitFor([&] { return coordinator->state() != AppCoordinator::State::countdown; }, 60000));
    EXPECT_NE(coordinator->state(), AppCoordinator::State::recording);
    EXPECT_TRUE(opened.empty());
}

// A camera that shows one still picture: a warm left half with a dark "hand" on it, and a
// cool right half.
class StillCamera : public CameraPreviewFeed {
public:
    int watch(Watcher watcher) override {
        auto picture = std::make_shared<PixelBuffer>(320, 240);
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) {
                std::uint8_t* p = picture->row(y) + x * 4;
                const bool left = x < 160;
                const bool hand = x > 40 && x < 90 && y > 60 && y < 140;
                p[0] = hand ? 30 : left ? 60 : 200;
                p[1] = hand ? 30 : left ? 120 : 140;
                p[2] = hand ? 30 : left ? 230 : 70;
                p[3] = 255;
            }
        watcher(picture);
        return 1;
    }
    void unwatch(int) override {}
};

TEST_F(RecordingTake, SpeakerNotesAndCameraBubbleFloatOverTheDesktop) {
    StillCamera camera;
    live->setCameraFeed(&camera);
    live->showCameraBubble();
    CameraPreviewPanel* bubble = live->cameraBubble();
    ASSERT_NE(bubble, nullptr);
    settings->setSpeakerNotes("Welcome everyone.\nToday: the new export sheet, the AI zooms and the camera bubble.\n"
                              "Then questions.");
    live->toggleSpeakerNotes();
    SpeakerNotesController* notes = live->speakerNotes();
    ASSERT_NE(notes, nullptr);
    const QRect bubbleFrame = bubble->panel()->frameGeometry();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(bubbleFrame.right(), available.right() - 32);
    EXPECT_EQ(bubbleFrame.bottom(), available.bottom() - 32);
    ASSERT_TRUE(waitFor([&] { return qGray(screen().pixel(notes->panel()->frameGeometry().center())) < 80; }, 60000));
    pump(400);
    const QImage editing = screenshot("notes-editing-and-bubble.png");
    // The bubble is mirrored: the camera's warm left half shows on its right.
    const QColor right = editing.pixelColor(bubbleFrame.center() + QPoint(50, 0));
    const QColor left = editing.pixelColor(bubbleFrame.center() + QPoint(-50, 0));
    EXPECT_GT(right.red(), right.blue());
    EXPECT_GT(left.blue(), left.red());

    notes->startScrolling();
    for (int i = 0; i < 45; ++i) notes->view()->step();
    pump(300);
    screenshot("notes-prompter.png");
    EXPECT_TRUE(notes->model().running());
    notes->close();
    live->hideCameraBubble();
}

TEST_F(RecordingTake, SpeakerNotesResizeFromTheirCornerDownToTheirSmallestSize) {
    settings->setSpeakerNotes("A long first talking point that wraps over several lines in a narrow window, and onto "
                              "fewer of them once the window is wider.");
    live->toggleSpeakerNotes();
    SpeakerNotesController* notes = live->speakerNotes();
    ASSERT_NE(notes, nullptr);
    FloatingPanel* panel = notes->panel();
    ASSERT_TRUE(waitFor([&] { return qGray(screen().pixel(panel->frameGeometry().center())) < 80; }, 60000));
    const QWidget* grip = panel->findChild<QWidget*>("resizeGrip");
    ASSERT_NE(grip, nullptr);
    ASSERT_TRUE(grip->isVisible());
    const QSize before = panel->size();
    const auto dragGrip = [&](QPoint by) {
        const QPoint from = centreOf(grip);
        xdotool("mousemove " + at(from) + " mousedown 1");
        pump(200);
        xdotool("mousemove " + at(from + by / 2));
        pump(100);
        xdotool("mousemove " + at(from + by));
        pump(200);
        xdotool("mouseup 1");
    };

    // Wider and taller by the drag; the prompter's text takes fewer lines at the new width.
    notes->startScrolling();
    pump(100);
    const double tallText = notes->view()->prompter()->textHeight();
    notes->model().stop();
    dragGrip(QPoint(160, 90));
    ASSERT_TRUE(waitFor([&] { return panel->width() >= before.width() + 120; }, 20000)) << panel->width();
    EXPECT_GE(panel->height(), before.height() + 60);
    notes->startScrolling();
    pump(300);
    EXPECT_LT(notes->view()->prompter()->textHeight(), tallText);
    notes->model().stop();
    pump(300);
    screenshot("notes-resized.png");

    // Never below 280 x 160, however far the corner is dragged.
    dragGrip(QPoint(-600, -600));
    ASSERT_TRUE(waitFor([&] { return panel->width() < before.width(); }, 20000)) << panel->width();
    pump(300);
    EXPECT_EQ(panel->size(), QSize(280, 160));
    screenshot("notes-smallest.png");
    notes->close();
}

}  // namespace
}  // namespace qm

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    std::string pattern = (std::filesystem::temp_directory_path() / "qm-take-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return 1;
    qm::testHome() = pattern;
    for (const auto& [name, folder] : {std::pair{"HOME", ""}, std::pair{"XDG_CONFIG_HOME", "/config"},
                                       std::pair{"XDG_DATA_HOME", "/data"}, std::pair{"XDG_VIDEOS_DIR", "/Videos"},
                                       std::pair{"XDG_RUNTIME_DIR", ""}})
        qputenv(name, QByteArray::fromStdString(pattern + folder));
    // These checks need the real X display, whatever platform the rest of the suite uses.
    qputenv("QT_QPA_PLATFORM", "xcb");
    int status = 0;
    {
        QApplication app(argc, argv);
        status = RUN_ALL_TESTS();
    }
    std::error_code ignored;
    std::filesystem::remove_all(pattern, ignored);
    return status;
}
