// The picker on a real X display: the bar, its menus and the selection overlay, driven with
// xdotool as a user's pointer, with screenshots saved to build/screenshots for a person to
// look at. Runs under scripts/with-services.sh --x11.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include <xcb/xcb.h>

#include <algorithm>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <functional>
#include <filesystem>

#include "../shell/shell_fakes.hpp"
#include "app/shell/app_coordinator.hpp"
#include "app/shell/picker_panels.hpp"
#include "platform/desktop/window_manager.hpp"
#include "platform/input/hotkey_manager.hpp"
#include "support/skips.hpp"
#include "support/screen_check.hpp"

namespace qm {
namespace {

using test::at;
using test::centreOf;
using test::pump;
using test::screenshot;
using test::waitFor;
using test::xdotool;

int brightness(const QImage& image, QPoint p) { return qGray(image.pixel(p)); }

// A grabber that claims every combination; the test presses them, as the display would.
class PressedKeys : public HotkeyGrabber {
public:
    bool available() const override { return true; }
    GrabResult grab(std::uint32_t, const KeyCombo&) override { return GrabResult::grabbed; }
    void release(std::uint32_t) override {}
    void setPressHandler(std::function<void(std::uint32_t)> handler) override { handler_ = std::move(handler); }
    void press(std::uint32_t number) { handler_(number); }

private:
    std::function<void(std::uint32_t)> handler_;
};

xcb_connection_t* x11Connection() {
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

// Whether the X server shows `window` (mapped, with every ancestor mapped).
bool viewable(std::uint32_t window) {
    xcb_connection_t* c = x11Connection();
    xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    const bool shown = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(a);
    return shown;
}

// Whether the window manager keeps `window` among the windows it manages.
bool managerKeeps(std::uint32_t window) {
    const std::vector<std::uint32_t> ids = test::managedWindows();
    return std::find(ids.begin(), ids.end(), window) != ids.end();
}


// A bright desktop behind everything, so the overlay's veil and its clear selection show.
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
        g.setColorAt(0, QColor(232, 236, 241));
        g.setColorAt(1, QColor(198, 214, 232));
        p.fillRect(rect(), g);
        p.setPen(QColor(150, 160, 175));
        for (int x = 0; x < width(); x += 80) p.drawLine(x, 0, x, height());
        for (int y = 0; y < height(); y += 80) p.drawLine(0, y, width(), y);
        p.setPen(QColor(40, 50, 70));
        p.drawText(rect().adjusted(40, 40, 0, 0), "A window to record");
    }
};

class PickerScreen : public test::CoordinatorFixture {
protected:
    void SetUp() override {
        test::CoordinatorFixture::SetUp();
        backdrop.show();
        pump(300);
        live = std::make_unique<PickerPanels>(*settings, inputs);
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
        live->closeSelectionOverlay();
        live->hidePickerBar();
        coordinator.reset();
        live.reset();
        test::CoordinatorFixture::TearDown();
    }

    // The window manager's process (the checks stop it to make it answer late), or 0.
    static pid_t windowManager() {
        const char* pid = std::getenv("QM_WM_PID");
        return pid ? static_cast<pid_t>(std::atoi(pid)) : 0;
    }
    // Shows the picker for a display; its bar once the window manager keeps it, else null.
    PickerBar* showPickerKeptByTheManager() {
        settings->setMode(RecordingMode::display);
        coordinator->showPicker(true);
        PickerBar* bar = live->pickerBar();
        // Taken on as the bar itself sees it: listed among the managed windows and given its
        // WM_STATE, which a manager may write after the list (one stopped in between never does).
        const auto takenOn = [&] {
            const auto window = static_cast<std::uint32_t>(bar->winId());
            return managerKeeps(window) && WindowManagerLink(x11Connection()).takenOn(window);
        };
        if (!bar || !waitFor(takenOn, 60000)) return nullptr;
        return bar;
    }

    Backdrop backdrop;
    std::unique_ptr<PickerPanels> live;
};

TEST_F(PickerScreen, BarAndMenusShowOverTheScreen) {
    settings->setMode(RecordingMode::display);
    settings->setMicID("mic-1");
    coordinator->showPicker(true);
    pump(600);
    PickerBar* bar = live->pickerBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->isVisible());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(bar->geometry().bottom(), screen.bottom() - 6);
    EXPECT_NEAR(bar->geometry().center().x(), screen.center().x(), 1);

    // Wait until the X server shows the dock (dark over the bright backdrop).
    EXPECT_TRUE(waitFor([&] {
        return brightness(QGuiApplication::primaryScreen()->grabWindow(0).toImage(), bar->geometry().topLeft() + QPoint(60, 10)) < 40;
    }));
    pump(200);
    const QImage shot = screenshot("picker-bar.png");
    // The dock is dark over the bright desktop; the Record capsule is red.
    EXPECT_LT(brightness(shot, bar->geometry().topLeft() + QPoint(60, 10)), 40);
    const QWidget* recordButton = bar->buttonFor("record");
    const QColor record = shot.pixelColor(recordButton->mapToGlobal(QPoint(8, recordButton->height() / 2)));
    EXPECT_GT(record.red(), 200);
    EXPECT_LT(record.green(), 130);

    // Each menu opens from its button with its items; the screenshot is taken while it is up.
    for (const char* name : {"camera", "mic", "audio", "options"}) {
        QMenu* menu = bar->menuFor(name);
        ASSERT_NE(menu, nullptr) << name;
        QStringList titles;
        bool shown = false;
        QTimer poll;
        poll.setInterval(100);
        int ticks = 0;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!menu->isVisible() && ++ticks < 50) return;
            poll.stop();
            pump(250);
            shown = menu->isVisible();
            screenshot(std::string("picker-menu-") + name + ".png");
            for (QAction* action : menu->actions())
                titles << (action->isSeparator() ? "-" : (action->isChecked() ? "[x] " : "") + action->text());
            menu->close();
        });
        poll.start();
        xdotool("mousemove " + at(centreOf(bar->buttonFor(name))) + " click 1");
        waitFor([&] { return !poll.isActive(); }, 8000);
        pump(200);
        EXPECT_TRUE(shown) << name;
        if (std::string(name) == "camera") { EXPECT_EQ(titles.join("|").toStdString(), "[x] No camera|-|Webcam"); }
        if (std::string(name) == "mic") { EXPECT_EQ(titles.join("|").toStdString(), "No microphone|-|[x] Desk microphone"); }
        if (std::string(name) == "audio") { EXPECT_EQ(titles.join("|").toStdString(), "[x] Off|All apps"); }
        if (std::string(name) == "options") {
            EXPECT_TRUE(titles.contains("Show Quillmere in recordings")) << titles.join("|").toStdString();
        }
    }
    xdotool("mousemove " + at(centreOf(bar->buttonFor("options"))));
    pump(300);
    EXPECT_TRUE(screenshot("picker-bar-hover.png").width() > 0);
}

TEST_F(PickerScreen, AreaDragShowsTheSelectionAndRecordsIt) {
    settings->setMode(RecordingMode::display);
    coordinator->showPicker(true);
    pump(500);
    PickerBar* bar = live->pickerBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(waitFor([&] { return bar->isVisible() && live->overlay() && !live->overlay()->views().empty(); }));
    pump(500);
    // On busy cores the window manager may still be placing the bar when the first click comes:
    // the click is aimed again, where the button is then, until it lands.
    bool chosen = false;
    for (int attempt = 0; attempt < 6 && !chosen; ++attempt) {
        xdotool("mousemove " + at(centreOf(bar->buttonFor("area"))) + " click 1");
        chosen = waitFor([&] { return settings->mode() == RecordingMode::area; });
    }
    ASSERT_TRUE(chosen);
    pump(600);
    ASSERT_NE(live->overlay(), nullptr);
    ASSERT_FALSE(live->overlay()->views().empty());

    xdotool("mousemove 300 200 mousedown 1");
    pump(150);
    xdotool("mousemove 500 320");
    pump(150);
    xdotool("mousemove 701 451");
    pump(400);
    const QImage drag = screenshot("picker-overlay-drag.png");
    const QImage plain = backdrop.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Outside the selection the screen is dimmed, inside it shows as it is.
    EXPECT_LT(brightness(drag, {150, 150}), brightness(plain, {150, 150}) * 0.7);
    EXPECT_NEAR(brightness(drag, {340, 240}), brightness(plain, {340, 240}), 12);
    xdotool("mouseup 1");
    pump(400);

    OverlayView* view = live->overlay()->views().front();
    ASSERT_TRUE(view->selection().area());
    // 401 x 251 pixels at scale 1 become 400 x 250.
    const Rect2 area = *view->selection().area();
    EXPECT_EQ(area.width, 400);
    EXPECT_EQ(area.height, 250);
    ASSERT_NE(view->areaControls(), nullptr);
    EXPECT_TRUE(view->areaControls()->isVisible());
    screenshot("picker-overlay-area.png");
    const ScreenInfo info = view->info();

    xdotool("mousemove " + at(centreOf(bar->buttonFor("record"))) + " click 1");
    pump(500);
    ASSERT_EQ(takes.requests.size(), 1u);
    const auto* target = std::get_if<CaptureTarget::Area>(&takes.requests[0].target.value);
    ASSERT_NE(target, nullptr);
    // Snapping keeps the bottom edge (y up), so the dropped pixel row is the top one.
    EXPECT_EQ(target->rect, (Rect2{300, 201, 400, 250}));
    ASSERT_TRUE(info.displayID);
    EXPECT_EQ(target->displayID, *info.displayID);
    const Json* stored = defaults->value("lastArea." + std::to_string(*info.displayID));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->get<std::string>(), rectText(area));
}

// Chosen from a menu (as New Recording from the tray's menu), the picker freezes the screen
// as it was before the menu: no window manager composites here, so the menu's pixels would
// linger until the windows beneath repaint.
TEST_F(PickerScreen, APickerOpenedFromAMenuFreezesTheScreenWithoutTheMenu) {
    settings->setMode(RecordingMode::area);
    QMenu menu;
    menu.setStyleSheet("QMenu { background: #202124; color: white; }");
    QAction* action = menu.addAction("New Recording");
    QObject::connect(action, &QAction::triggered, [this] { coordinator->showPicker(true); });
    menu.popup(QPoint(403, 243));
    ASSERT_TRUE(waitFor([&] { return menu.isVisible(); }));
    pump(400);
    const QRect where = menu.geometry();
    // Two points of the desktop, one under the menu's dark margin and one beside it, off the
    // grid lines.
    const auto offGrid = [](QPoint p) { return QPoint(p.x() % 80 < 3 ? p.x() + 5 : p.x(), p.y() % 80 < 3 ? p.y() + 5 : p.y()); };
    const QPoint under = offGrid(where.topLeft() + QPoint(6, 4));
    const QPoint beside = offGrid(QPoint(where.left() - 40, under.y()));
    const QImage withMenu = screenshot("picker-menu-open.png");
    EXPECT_GT(std::abs(brightness(withMenu, under) - brightness(withMenu, beside)), 40) << "the menu is on screen";

    xdotool("mousemove " + at(menu.mapToGlobal(menu.actionGeometry(action).center())) + " click 1");
    ASSERT_TRUE(waitFor([&] {
        return live->overlay() && !live->overlay()->views().empty() && live->overlay()->views().front()->isVisible();
    }));
    pump(800);
    const QImage frozen = screenshot("picker-from-menu.png");
    // The veiled desktop, alike under where the menu was and beside it.
    EXPECT_NEAR(brightness(frozen, under), brightness(frozen, beside), 12);
}

TEST_F(PickerScreen, EscapeClearsTheAreaThenCancelsPicking) {
    settings->setMode(RecordingMode::area);
    coordinator->showPicker(true);
    ASSERT_TRUE(waitFor([&] { return live->overlay() && !live->overlay()->views().empty() && live->overlay()->views().front()->isVisible(); }));
    pump(800);
    xdotool("mousemove 200 200 mousedown 1 mousemove 300 300 mousemove 400 380 mouseup 1");
    pump(400);
    OverlayView* view = live->overlay()->views().front();
    ASSERT_TRUE(view->selection().area());
    live->overlay()->escapePressed();
    EXPECT_FALSE(view->selection().area());
    EXPECT_EQ(coordinator->state(), AppCoordinator::State::picking);
    live->overlay()->escapePressed();
    pump(200);
    EXPECT_EQ(coordinator->state(), AppCoordinator::State::idle);
    EXPECT_FALSE(live->pickerBar()->isVisible());
}

// A take starts with the left button only: a right-click on the display overlay starts none.
TEST_F(PickerScreen, ARightClickOnTheDisplayOverlayStartsNoTake) {
    settings->setMode(RecordingMode::display);
    coordinator->showPicker(true);
    ASSERT_TRUE(waitFor([&] { return live->overlay() && !live->overlay()->views().empty() && live->overlay()->views().front()->isVisible(); }));
    pump(800);
    xdotool("mousemove 640 300 click 3");
    pump(600);
    EXPECT_TRUE(takes.requests.empty()) << "the right button started a take";
    EXPECT_EQ(coordinator->state(), AppCoordinator::State::picking);
    xdotool("mousemove 640 300 click 1");
    ASSERT_TRUE(waitFor([&] { return !takes.requests.empty(); }));
}

// The picker steps aside for a window (Settings, the list of projects) and comes back with the
// area that was dragged, not with the last recorded one.
TEST_F(PickerScreen, ADraggedAreaSurvivesThePickerSteppingAside) {
    settings->setMode(RecordingMode::area);
    coordinator->showPicker(true);
    ASSERT_TRUE(waitFor([&] { return live->overlay() && !live->overlay()->views().empty() && live->overlay()->views().front()->isVisible(); }));
    pump(800);
    xdotool("mousemove 220 180 mousedown 1 mousemove 300 300 mousemove 520 400 mouseup 1");
    ASSERT_TRUE(waitFor([&] { return live->overlay()->views().front()->selection().area().has_value(); }));
    const Rect2 dragged = *live->overlay()->views().front()->selection().area();
    coordinator->keepPickerAreas();
    coordinator->dismissPicker();
    pump(300);
    coordinator->showPicker(true);
    ASSERT_TRUE(waitFor([&] { return live->overlay() && !live->overlay()->views().empty() && live->overlay()->views().front()->isVisible(); }));
    OverlayView* view = live->overlay()->views().front();
    ASSERT_TRUE(view->selection().area());
    EXPECT_EQ(*view->selection().area(), dragged);
    ASSERT_NE(view->areaControls(), nullptr);
    EXPECT_TRUE(waitFor([&] { return view->areaControls()->isVisible(); }));
    // Cancelled, the picker forgets it again: the next one starts without it.
    coordinator->dismissPicker();
    pump(300);
    coordinator->showPicker(true);
    ASSERT_TRUE(waitFor([&] { return live->overlay() && !live->overlay()->views().empty(); }));
    EXPECT_FALSE(live->overlay()->views().front()->selection().area());
}

TEST_F(PickerScreen, TheBarOutlivesAWindowManagerThatAnswersLate) {
    // The bar is shown anew above each new overlay. A window manager on busy cores may answer
    // seconds late; here it is stopped while the picker changes to Area, and the bar must be
    // on screen, kept by the manager, once it answers again.
    const pid_t manager = windowManager();
    if (!manager) QM_SKIP_WITHOUT("display", "no window manager runs");
    PickerBar* bar = showPickerKeptByTheManager();
    ASSERT_NE(bar, nullptr) << "the window manager never took the bar on";
    const auto kept = [&] { return managerKeeps(static_cast<std::uint32_t>(bar->winId())); };
    {
        ::kill(manager, SIGSTOP);
        const std::shared_ptr<void> resume(nullptr, [manager](void*) { ::kill(manager, SIGCONT); });
        coordinator->beginSelection(RecordingMode::area);
        pump(2500);
    }
    const auto recordShown = [&] {
        const QWidget* button = bar->buttonFor("record");
        const QColor c = test::screen().pixelColor(button->mapToGlobal(QPoint(8, button->height() / 2)));
        return c.red() > 200 && c.green() < 130 && c.blue() < 130;
    };
    const bool shown = waitFor([&] { return kept() && bar->isVisible() && recordShown(); }, 60000);
    screenshot("picker-after-late-manager.png");
    EXPECT_TRUE(shown) << "the bar was lost while the window manager answered late";
    if (!shown) test::printWindowStack();
}

TEST_F(PickerScreen, AHotKeyPressedBeforeTheManagerShowsThePickerLeavesNoPickerWindowOnScreen) {
    // The user presses the record hot key while the window manager has yet to map the picker:
    // the take begins and the picker is hidden before the manager reads its map requests. A
    // manager may then map a picker window all the same (the desktop's XWayland manager did,
    // and the bar stood in every frame of the take); here the manager is made to, by a map
    // request read after the hide. Once it has caught up, no picker window may be on screen.
    const pid_t manager = windowManager();
    if (!manager) QM_SKIP_WITHOUT("display", "no window manager runs");
    settings->setMode(RecordingMode::display);
    auto grabber = std::make_unique<PressedKeys>();
    PressedKeys* keys = grabber.get();
    HotkeyManager hotkeys(std::move(grabber), *defaults, [](std::function<void()> work) {
        QMetaObject::invokeMethod(qApp, std::move(work), Qt::QueuedConnection);
    });
    hotkeys.registerHotkeys(false);
    hotkeys.setOnAction([&](HotkeyAction action) { coordinator->handleHotkey(action); });
    // A connection of the test's own plays the manager's part, so a window the program has
    // destroyed meanwhile troubles none of the program's requests.
    xcb_connection_t* other = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(other));
    const std::shared_ptr<xcb_connection_t> closeOther(other, xcb_disconnect);
    QWidget sentinel(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    sentinel.setGeometry(0, 0, 8, 8);
    std::vector<std::uint32_t> picker;
    {
        ::kill(manager, SIGSTOP);
        const std::shared_ptr<void> resume(nullptr, [manager](void*) { ::kill(manager, SIGCONT); });
        coordinator->showPicker(true);
        ASSERT_NE(live->pickerBar(), nullptr);
        ASSERT_NE(live->overlay(), nullptr);
        picker.push_back(static_cast<std::uint32_t>(live->pickerBar()->winId()));
        for (const OverlayView* view : live->overlay()->views()) picker.push_back(static_cast<std::uint32_t>(view->winId()));
        keys->press(HotkeyManager::hotkeyNumber(HotkeyAction::startStop));
        ASSERT_TRUE(waitFor([&] { return coordinator->state() == AppCoordinator::State::countdown; }))
            << "the hot key did not start the take";
        EXPECT_FALSE(live->pickerBar()->isVisible());
        for (const std::uint32_t window : picker) xcb_map_window(other, window);
        xcb_flush(other);
        // Mapped after those requests: once the manager shows it, it has read them all.
        sentinel.show();
    }
    ASSERT_TRUE(waitFor([&] { return viewable(static_cast<std::uint32_t>(sentinel.winId())); }, 60000))
        << "the window manager never caught up";
    const auto pickerShown = [&] { return std::any_of(picker.begin(), picker.end(), viewable); };
    const bool gone = waitFor([&] { return !pickerShown(); }, 10000);
    screenshot("picker-gone-in-the-countdown.png");
    EXPECT_TRUE(gone) << "a picker window stands on the screen during the take";
    if (!gone) test::printWindowStack();
    EXPECT_FALSE(live->pickerBar()->isVisible());
}

TEST_F(PickerScreen, ATakeBegunWhileTheBarWaitsToBeShownAgainKeepsItHidden) {
    // A new overlay makes the bar wait, hidden, until the window manager has let it go before it
    // shows it anew above the overlay. The take begins from the hot key during that wait: the
    // bar must not come back once the manager answers.
    const pid_t manager = windowManager();
    if (!manager) QM_SKIP_WITHOUT("display", "no window manager runs");
    PickerBar* bar = showPickerKeptByTheManager();
    ASSERT_NE(bar, nullptr) << "the window manager never took the bar on";
    const auto window = static_cast<std::uint32_t>(bar->winId());
    {
        ::kill(manager, SIGSTOP);
        const std::shared_ptr<void> resume(nullptr, [manager](void*) { ::kill(manager, SIGCONT); });
        coordinator->beginSelection(RecordingMode::area);
        ASSERT_TRUE(waitFor([&] { return !bar->isVisible(); })) << "the bar did not step aside for the new overlay";
        coordinator->handleHotkey(HotkeyAction::startStop);
        ASSERT_EQ(coordinator->state(), AppCoordinator::State::countdown);
    }
    ASSERT_TRUE(waitFor([&] { return live->countdown() && viewable(static_cast<std::uint32_t>(live->countdown()->panel()->winId())); }, 60000))
        << "the countdown never showed";
    // Once the manager has let the bar go, a wait still running would show it at its next step.
    ASSERT_TRUE(waitFor([&] { return !managerKeeps(window); }, 60000)) << "the window manager never let the bar go";
    EXPECT_FALSE(waitFor([&] { return bar->isVisible() || viewable(window); }, 1000)) << "the bar came back in the take";
}

TEST_F(PickerScreen, TheProgramShowsThePickerFromTheCommandLine) {
    const char* bin = std::getenv("QM_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    const std::string home = root.string();
    const std::string command = "cd " + home + " && XDG_CONFIG_HOME=" + home + "/config XDG_DATA_HOME=" + home +
                                "/data XDG_RUNTIME_DIR=" + home + " QT_QPA_PLATFORM=xcb " + bin + "/quillmere --show-picker >" + home +
                                "/out.txt 2>&1 & echo $! > " + home + "/pid";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const bool shown = waitFor([&] {
        return brightness(QGuiApplication::primaryScreen()->grabWindow(0).toImage(), {screen.center().x(), screen.bottom() - 20}) < 60;
    }, 60000);
    EXPECT_TRUE(shown) << "a program starting on busy cores may take a while to show its bar";
    if (!shown) {
        // Say what the program said and whether it still runs, so a failure here can be read.
        std::system(("echo '--- the program said:'; cat " + home + "/out.txt; kill -0 $(cat " + home +
                     "/pid) && echo '--- it still runs' || echo '--- it has ended'")
                        .c_str());
        test::printWindowStack();
    }
    pump(500);
    const QImage shot = screenshot("picker-show-picker.png");
    std::system(("kill $(cat " + home + "/pid)").c_str());
    // The bar sits 6 px above the bottom, centred: its dock is dark over the bright backdrop.
    EXPECT_LT(brightness(shot, {screen.center().x(), screen.bottom() - 20}), 60);
    EXPECT_LT(brightness(shot, {60, 60}), brightness(backdrop.grab().toImage(), {60, 60}));
}

}  // namespace
}  // namespace qm

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // These checks need the real X display, whatever platform the rest of the suite uses.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
