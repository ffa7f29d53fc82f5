#include "app/shell/picker_panels.hpp"

#include <algorithm>
#include <utility>

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

#include "app/controls/screen_before_menus.hpp"
#include "app/shell/app_coordinator.hpp"
#include "app/shell/app_delegate.hpp"
#include "app/shell/app_services.hpp"
#include "capture/screen_still.hpp"
#include "platform/capture/capture_backend.hpp"
#include "platform/capture/portal_screen.hpp"
#include "platform/capture/screen_source.hpp"
#include "platform/input/hotkey_grabber.hpp"

namespace qm {

namespace {

constexpr std::uint32_t escapeGrabNumber = 1;

// Hands Escape pressed in any of the program's windows to `pressed`, and swallows it.
class EscapeFilter : public QObject {
public:
    explicit EscapeFilter(std::function<void()> pressed) : pressed_(std::move(pressed)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            pressed_();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> pressed_;
};

}  // namespace

PickerPanels::PickerPanels(AppSettings& settings, InputSessions& inputs) : settings_(settings), inputs_(inputs) {
    // The menus that may open the picker are watched from the start.
    ScreenBeforeMenus::shared();
}

PickerPanels::~PickerPanels() {
    removeEscapeMonitor();
    countdown_.reset();
    hud_.reset();
    bubble_.reset();
    notes_.reset();
    overlay_.reset();
    bar_.reset();
}

std::set<std::uint32_t> PickerPanels::controlWindows() const {
    std::set<std::uint32_t> ids;
    if (bar_ && bar_->isVisible()) ids.insert(static_cast<std::uint32_t>(bar_->winId()));
    for (const std::uint32_t id : FloatingPanel::shownPanelWindows()) ids.insert(id);
    if (overlay_)
        for (const OverlayView* view : overlay_->views()) ids.insert(static_cast<std::uint32_t>(view->winId()));
    return ids;
}

WindowListCache& PickerPanels::windowList() const {
    if (!windowList_) {
        std::weak_ptr<bool> alive = alive_;
        const PickerPanels* self = this;
        windowList_ = std::make_unique<WindowListCache>(
            [] { return openX11Screen()->loadShareableContent().windows; },
            // A fresh list moves the highlight to the window now under the pointer.
            [self, alive] {
                QCoreApplication* app = QCoreApplication::instance();
                if (!app) return;
                QMetaObject::invokeMethod(
                    app,
                    [self, alive] {
                        if (!alive.expired() && self->overlay_) self->overlay_->windowsChanged();
                    },
                    Qt::QueuedConnection);
            });
    }
    return *windowList_;
}

std::vector<std::pair<WindowEntry, Rect2>> PickerPanels::recordableWindows(bool current) const {
    if (sessionCaptureBackend() == CaptureBackend::portal) {
        // Wayland lists no program's windows: the one entry records the window (or screen)
        // the user picks in the desktop's dialog.
        const WindowEntry chosen{PortalScreen::streamWindowID, "chosen in the desktop's dialog", "Any window"};
        Rect2 frame;
        if (const QScreen* primary = QGuiApplication::primaryScreen()) {
            const QRect g = primary->geometry();
            frame = Rect2{double(g.x()), double(g.y()), double(g.width()), double(g.height())};
        }
        return {{chosen, frame}};
    }
    const std::vector<ShareableWindow> windows = current ? windowList().currentWindows() : windowList().windows();
    const std::vector<WindowEntry> entries = windowEntries(windows, QCoreApplication::applicationPid(),
                                                           settings_.showSelfInRecordings(), controlWindows());
    std::vector<std::pair<WindowEntry, Rect2>> list;
    for (const WindowEntry& entry : entries)
        for (const ShareableWindow& w : windows)
            if (w.windowID == entry.id) list.emplace_back(entry, w.frame);
    return list;
}

void PickerPanels::showPickerBar() {
    if (!coordinator_) return;
    if (!bar_) {
        bar_ = std::make_unique<PickerBar>(*coordinator_, settings_, inputs_);
        bar_->windowList = [this] {
            std::vector<WindowEntry> entries;
            // The menu is about to show: a window opened a moment ago is in it.
            for (const auto& [entry, frame] : recordableWindows(true)) entries.push_back(entry);
            return entries;
        };
        bar_->runningApps = [this] {
            std::vector<RunningApp> apps;
            try {
                const std::int64_t own = QCoreApplication::applicationPid();
                for (const ShareableWindow& w : windowList().windows()) {
                    if (w.isDesktop || w.pid == own || w.appID.empty()) continue;
                    if (std::none_of(apps.begin(), apps.end(), [&](const RunningApp& a) { return a.id == w.appID; }))
                        apps.push_back({w.appID, w.appName});
                }
            } catch (const std::exception&) {
            }
            return sortedRunningApps(std::move(apps), "quillmere");
        };
        bar_->onToggleSpeakerNotes = [this] { toggleSpeakerNotes(); };
        bar_->onShowSettings = [] {
            if (AppDelegate* delegate = AppDelegate::current()) delegate->showSettings();
        };
        bar_->onShowProjects = [] {
            if (AppDelegate* delegate = AppDelegate::current()) delegate->showPreviousProjects();
        };
        bar_->onRecordWindow = [this](const WindowEntry& entry) {
            if (!coordinator_) return;
            coordinator_->overlaySelected(CaptureTarget::window(entry.id), mainScreen().value_or(ScreenInfo{}));
        };
    }
    // Read before anyone asks, so that the first look at the list needs no wait.
    if (sessionCaptureBackend() != CaptureBackend::portal) windowList().refresh();
    takeStills();
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen) screen = QGuiApplication::primaryScreen();
    bar_->present(screen ? screen->availableGeometry() : QRect());
}

void PickerPanels::takeStills(bool mayAsk) {
    if (!stills_.empty()) return;
    if (sessionCaptureBackend() == CaptureBackend::portal) {
        // Wayland shows no program the pixels of others (XWayland gives black): the still is the
        // first frame of the desktop's screen sharing, the screen the take will record. Opening
        // the picker never brings up the desktop's dialog; choosing an area may.
        if (!mayAsk && storedShareChoice(settings_.defaults(), ScreenShareKind::screen) != ShareChoice::restoresLast)
            return;
        PortalOptions options;
        options.dialogTimeoutSeconds = 120;
        const auto still = sharedScreenStill(AppServices::run().takeSettings(), std::chrono::seconds(5), options);
        QScreen* primary = QGuiApplication::primaryScreen();
        if (still && primary)
            stills_[primary] = QImage(still->bytes.data(), still->width, still->height,
                                      static_cast<qsizetype>(still->bytesPerRow), QImage::Format_ARGB32)
                                   .copy();
        return;
    }
    if (compositingAvailable()) return;
    // Opened from a menu: the screen as it was before the menu, whose pixels may linger.
    stills_ = ScreenBeforeMenus::shared().stills();
    if (stills_.empty())
        for (QScreen* each : QGuiApplication::screens()) stills_[each] = each->grabWindow(0).toImage();
}

void PickerPanels::hidePickerBar() {
    if (bar_) bar_->hide();
    stills_.clear();
    if (onPickerHidden) onPickerHidden();
}

void PickerPanels::beginSelectionOverlay(RecordingMode mode) {
    closeSelectionOverlay();
    // The still under the overlay is the screen without the program's own bar on it.
    if (!bar_ || !bar_->isVisible() || (mode == RecordingMode::area && stills_.empty())) takeStills(mode == RecordingMode::area);
    SelectionOverlay::Callbacks callbacks;
    callbacks.onSelect = [this](const CaptureTarget& target, const ScreenInfo& screen) {
        if (coordinator_) coordinator_->overlaySelected(target, screen);
    };
    callbacks.onCancel = [this] {
        if (coordinator_) coordinator_->dismissPicker();
    };
    callbacks.windows = [this] { return recordableWindows(); };
    callbacks.still = [this](QScreen* screen) {
        const auto found = stills_.find(screen);
        return found != stills_.end() ? found->second : screen->grabWindow(0).toImage();
    };
    overlay_ = std::make_unique<SelectionOverlay>(mode, settings_, screens(), std::move(callbacks));
    overlay_->begin();
    overlay_->showAreas(std::exchange(keptAreas_, {}));
    // The bar, the camera bubble and the notes stay above the overlay.
    const auto views = overlay_->views();
    FloatingPanel::stayAbove({views.begin(), views.end()});
}

void PickerPanels::closeSelectionOverlay() {
    if (!overlay_) return;
    FloatingPanel::stayAbove({});
    overlay_->dismiss();
    overlay_.reset();
}

bool PickerPanels::confirmOverlayArea() { return overlay_ && overlay_->saveLastArea(); }

void PickerPanels::keepOverlayAreas() {
    if (overlay_) keptAreas_ = overlay_->areas();
}

void PickerPanels::showCountdown(const std::optional<ScreenInfo>& screen) {
    if (!coordinator_) return;
    countdown_ = std::make_unique<CountdownPanel>(*coordinator_, settings_, screen);
}

void PickerPanels::hideCountdown() { countdown_.reset(); }

void PickerPanels::installEscapeMonitor() {
    std::weak_ptr<bool> alive = alive_;
    const auto pressed = [this, alive] {
        if (alive.expired()) return;
        if (coordinator_) coordinator_->escapePressed();
    };
    if (!escapeFilter_) {
        escapeFilter_ = std::make_unique<EscapeFilter>(pressed);
        qApp->installEventFilter(escapeFilter_.get());
    }
    if (QGuiApplication::platformName() != "xcb") return;
    if (!escapeGrab_) {
        escapeGrab_ = makeX11HotkeyGrabber();
        QObject* context = qApp;
        escapeGrab_->setPressHandler([context, pressed](std::uint32_t) {
            QMetaObject::invokeMethod(context, pressed, Qt::QueuedConnection);
        });
    }
    if (escapeGrab_->available()) escapeGrab_->grab(escapeGrabNumber, KeyCombo{53, 0});
}

void PickerPanels::removeEscapeMonitor() {
    if (escapeFilter_) {
        if (qApp) qApp->removeEventFilter(escapeFilter_.get());
        escapeFilter_.reset();
    }
    if (escapeGrab_) escapeGrab_->release(escapeGrabNumber);
}

void PickerPanels::showRecordingControls(const std::optional<ScreenInfo>& screen) {
    if (!coordinator_) return;
    if (!hud_) {
        if (!scheduler_ && !ownScheduler_) ownScheduler_ = std::make_unique<QtShellScheduler>();
        hud_ = std::make_unique<RecordingHUDController>(*coordinator_, scheduler_ ? *scheduler_ : *ownScheduler_);
    }
    hud_->show(screen);
}

void PickerPanels::hideRecordingControls() {
    if (hud_) hud_->hide();
}

void PickerPanels::setRecordingControlsWarning(const std::string& message) {
    if (hud_) hud_->setWarning(message);
}

void PickerPanels::showFlagMark() {
    if (hud_) hud_->showFlag();
}

void PickerPanels::showCameraBubble() {
    if (!bubble_) bubble_ = std::make_unique<CameraPreviewPanel>();
    bubble_->show(cameraFeed_);
}

void PickerPanels::hideCameraBubble() {
    if (bubble_) bubble_->hide();
}

void PickerPanels::toggleSpeakerNotes() {
    if (!notes_) notes_ = std::make_unique<SpeakerNotesController>(settings_);
    if (notes_->isVisible()) notes_->close();
    else notes_->showAndFocus();
}

void PickerPanels::startPrompterIfVisible() {
    if (notes_ && notes_->isVisible()) notes_->startScrolling();
}

void PickerPanels::togglePrompter() {
    if (!notes_) notes_ = std::make_unique<SpeakerNotesController>(settings_);
    notes_->togglePrompter();
}

}  // namespace qm
