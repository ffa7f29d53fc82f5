// The picker's microphone and camera on a real X display and the private PulseAudio server:
// the sound server's default input listed and chosen, its level rising on the microphone's
// face while a tone plays into it, a stand-in camera's test card in the camera bubble, and
// both stopped when the picker goes. Screenshots go to build/screenshots for a person to look
// at. Runs under scripts/with-services.sh --x11 --pulse.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "app/controls/dock_style.hpp"
#include "app/shell/live_input_sessions.hpp"
#include "app/shell/picker_panels.hpp"
#include "capture/capture_sessions.hpp"
#include "live_input_fakes.hpp"
#include "platform/audio/sound_server.hpp"
#include "shell_fakes.hpp"
#include "support/screen_check.hpp"

namespace qm {
namespace {

using test::at;
using test::pump;
using test::screenshot;
using test::screenshotFolder;
using test::waitFor;

// A 440 Hz tone played into the null sink whose monitor is the default input, for as long
// as the object lives.
class ToneIntoMicrophone {
public:
    explicit ToneIntoMicrophone(const std::filesystem::path& folder) {
        const auto raw = folder / "tone.raw";
        std::vector<float> samples(48000 * 10);
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = 0.5f * static_cast<float>(std::sin(2 * M_PI * 440 * static_cast<double>(i) / 48000));
        std::ofstream(raw, std::ios::binary)
            .write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 4));
        pid_ = fork();
        if (pid_ == 0) {
            execlp("pacat", "pacat", "--playback", "--raw", "--format=float32le", "--rate=48000", "--channels=1",
                   "--device=mic_sink", raw.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~ToneIntoMicrophone() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }

private:
    pid_t pid_ = -1;
};

class LiveInputScreen : public test::CoordinatorFixture {
protected:
    void SetUp() override {
        test::CoordinatorFixture::SetUp();
        devices = CaptureDeviceSet::make(connectSoundServer(), cameras);
        live = std::make_unique<LiveInputSessions>([this]() -> const CaptureDeviceSet& { return devices; });
        picker = std::make_unique<PickerPanels>(*settings, *live);
        picker->setCameraFeed(live.get());
        AppCoordinator::Services services{*picker, scheduler, *live, *settings, [](bool) {},
                                          [this](const CaptureRequest& request) -> std::unique_ptr<CaptureTake> {
                                              return std::make_unique<test::FakeTake>(request, takes, scheduler);
                                          },
                                          {}};
        coordinator = std::make_unique<AppCoordinator>(std::move(services));
        picker->setCoordinator(coordinator.get());
    }
    void TearDown() override {
        coordinator->dismissPicker();
        picker->setCoordinator(nullptr);
        coordinator.reset();
        picker.reset();
        live.reset();
        test::CoordinatorFixture::TearDown();
    }

    // Opens a menu of the bar with a click, as a user does, and answers its items
    // ("[x] " before a checked one, "-" for a divider), with a screenshot while it is up.
    QStringList openMenu(const char* name) {
        PickerBar* bar = picker->pickerBar();
        QMenu* menu = bar->menuFor(name);
        QStringList titles;
        if (!menu) return titles;
        QTimer poll;
        poll.setInterval(100);
        int ticks = 0;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!menu->isVisible() && ++ticks < 50) return;
            poll.stop();
            pump(300);
            screenshot(std::string("live-picker-menu-") + name + ".png");
            for (QAction* action : menu->actions())
                titles << (action->isSeparator() ? "-" : (action->isChecked() ? "[x] " : "") + action->text());
            menu->close();
        });
        poll.start();
        const QWidget* button = bar->buttonFor(name);
        std::system(("xdotool mousemove " + at(button->mapToGlobal(button->rect().center())) + " click 1").c_str());
        waitFor([&] { return !poll.isActive(); }, 8000);
        pump(200);
        return titles;
    }

    std::shared_ptr<testing::FakeCameraSystem> cameras = std::make_shared<testing::FakeCameraSystem>();
    CaptureDeviceSet devices;
    std::unique_ptr<LiveInputSessions> live;
    std::unique_ptr<PickerPanels> picker;
};

TEST_F(LiveInputScreen, ThePickerShowsTheChosenMicrophonesLevelAndTheCamerasPicture) {
    ASSERT_NE(devices.sound, nullptr);
    bool listed = false;
    for (const auto& mic : live->microphones()) listed = listed || mic.id == "mic_sink.monitor";
    ASSERT_TRUE(listed) << "the default input is offered";

    settings->setMode(RecordingMode::display);
    settings->setMicID("mic_sink.monitor");
    settings->setCameraID("/dev/video0");
    ToneIntoMicrophone tone(root);
    coordinator->showPicker(true);
    ASSERT_NE(picker->pickerBar(), nullptr);
    EXPECT_TRUE(waitFor([&] { return coordinator->micLevel() > 0.4f; }, 60000)) << coordinator->micLevel();
    EXPECT_TRUE(live->cameraRunning());
    CameraPreviewPanel* bubble = picker->cameraBubble();
    ASSERT_NE(bubble, nullptr);
    ASSERT_TRUE(waitFor([&] { return bubble->panel()->isVisible() && !bubble->hostView()->picture().isNull(); }));
    EXPECT_EQ(bubble->hostView()->picture().width(), 320);
    pump(500);
    const QImage shot = screenshot("live-picker-level-and-bubble.png");

    // The bubble shows the test card: its colour bars light the upper half of the circle.
    const QRect b = bubble->panel()->geometry();
    int colourful = 0;
    for (int x = b.left() + b.width() / 4; x < b.right() - b.width() / 4; x += 4) {
        const QColor c = shot.pixelColor(x, b.top() + b.height() / 3);
        colourful += std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 150;
    }
    EXPECT_GT(colourful, 5);
    // The microphone's face shows the meter filled in the accent green where its title was.
    const QWidget* mic = picker->pickerBar()->buttonFor("mic");
    const QPoint meterStart = mic->mapToGlobal(QPoint(mic->width() / 2 - 14, 37));
    const QColor meter = shot.pixelColor(meterStart);
    EXPECT_GT(meter.green(), 150) << meter.name().toStdString();
    EXPECT_LT(meter.red(), 120) << meter.name().toStdString();

    const QStringList micMenu = openMenu("mic");
    EXPECT_TRUE(micMenu.contains("[x] Monitor of Microphone")) << micMenu.join("|").toStdString();
    EXPECT_FALSE(micMenu.join("|").contains("Recording")) << "other outputs' monitors are no microphones";
    const QStringList cameraMenu = openMenu("camera");
    EXPECT_TRUE(cameraMenu.contains("[x] Test Card Camera")) << cameraMenu.join("|").toStdString();
    EXPECT_TRUE(cameraMenu.contains("Second Camera")) << cameraMenu.join("|").toStdString();

    // Leaving the picker stops both and the level falls to nothing at once.
    coordinator->dismissPicker();
    EXPECT_EQ(coordinator->micLevel(), 0.0f);
    EXPECT_FALSE(live->cameraRunning());
    EXPECT_FALSE(devices.mic->isRunning());
    pump(300);
    EXPECT_EQ(coordinator->micLevel(), 0.0f) << "no level of the stopped microphone arrives late";
    EXPECT_FALSE(bubble->panel()->isVisible());
}

// With the pointer resting on the microphone button, choosing a microphone shows its name in
// the hint line at once, not the text from when the pointer arrived.
TEST_F(LiveInputScreen, TheHintFollowsAChoiceMadeWhileThePointerRestsOnTheButton) {
    settings->setMode(RecordingMode::display);
    settings->setMicID(std::nullopt);
    coordinator->showPicker(true);
    ASSERT_NE(picker->pickerBar(), nullptr);
    pump(300);
    const QWidget* mic = picker->pickerBar()->buttonFor("mic");
    auto* hint = picker->pickerBar()->findChild<DockLabel*>("pickerHint");
    ASSERT_NE(hint, nullptr);
    std::system(("xdotool mousemove " + at(mic->mapToGlobal(mic->rect().center()))).c_str());
    ASSERT_TRUE(waitFor([&] { return hint->text() == "No microphone"; }, 60000)) << hint->text().toStdString();
    settings->setMicID("mic_sink.monitor");
    EXPECT_TRUE(waitFor([&] { return hint->text() == "Microphone: Monitor of Microphone"; }, 60000))
        << hint->text().toStdString();
    std::system("xdotool mousemove 5 5");
}

TEST_F(LiveInputScreen, AnUnpluggedChoiceIsClearedWithoutAMessage) {
    settings->setMicID("alsa_input.gone");
    settings->setCameraID("/dev/video7");
    coordinator->showPicker(true);
    pump(300);
    EXPECT_FALSE(settings->micID());
    EXPECT_FALSE(settings->cameraID());
    EXPECT_FALSE(devices.mic->isRunning());
    EXPECT_FALSE(live->cameraRunning());
    EXPECT_EQ(coordinator->micLevel(), 0.0f);
}

}  // namespace
}  // namespace qm

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
