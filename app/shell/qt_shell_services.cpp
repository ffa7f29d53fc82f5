#include "app/shell/qt_shell_services.hpp"

#include <QCoreApplication>
#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QThreadPool>
#include <QTimer>

#include <cstdio>

#include "app/look/alerts.hpp"
#include "app/shell/console_line.hpp"
#include "app/controls/permission_requests.hpp"
#include "app/shell/desktop_windows.hpp"
#include "platform/capture/portal_screen.hpp"
#include "platform/capture/screen_source.hpp"
#include "platform/capture/capture_backend.hpp"
#include "platform/desktop/trash.hpp"

namespace qm {

QtShellScheduler::QtShellScheduler() : context_(std::make_unique<QObject>()) {}

QtShellScheduler::~QtShellScheduler() {
    for (auto& [id, timer] : timers_) delete timer;
}

ShellScheduler::TimerID QtShellScheduler::start(double seconds, bool repeat, std::function<void()> work) {
    const TimerID id = next_++;
    auto* timer = new QTimer(context_.get());
    timer->setSingleShot(!repeat);
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(static_cast<int>(std::max(0.0, seconds * 1000.0 + 0.5)));
    QObject::connect(timer, &QTimer::timeout, context_.get(), [this, id, repeat, work = std::move(work)] {
        if (!repeat) cancel(id);
        work();
    });
    timers_[id] = timer;
    timer->start();
    return id;
}

ShellScheduler::TimerID QtShellScheduler::after(double seconds, std::function<void()> work) {
    return start(seconds, false, std::move(work));
}

ShellScheduler::TimerID QtShellScheduler::every(double seconds, std::function<void()> work) {
    return start(seconds, true, std::move(work));
}

void QtShellScheduler::cancel(TimerID id) {
    const auto it = timers_.find(id);
    if (it == timers_.end()) return;
    it->second->stop();
    it->second->deleteLater();
    timers_.erase(it);
}

void QtShellScheduler::runInBackground(std::function<void()> work, std::function<void()> then) {
    ++*pending_;
    QPointer<QObject> context = context_.get();
    std::shared_ptr<int> pending = pending_;
    QThreadPool::globalInstance()->start([context, pending, work = std::move(work), then = std::move(then)] {
        work();
        // A scheduler gone in the meantime drops the main-thread part.
        if (context.isNull()) return;
        QMetaObject::invokeMethod(context.data(), [pending, then] {
            --*pending;
            then();
        }, Qt::QueuedConnection);
    });
}

bool QtShellPanels::screenCaptureAccess() {
    // The screen can be recorded when an X display answers, or on Wayland the screen-cast portal.
    if (!access_) access_ = screenCaptureAvailable();
    return *access_;
}

std::string QtShellPanels::screenCaptureMissing() {
    return permissionState(PrivacyPane::screenCapture, PermissionProbes::system()).missing;
}

int QtShellPanels::runAlert(const AlertContent& alert) {
    QMessageBox box;
    // The window's own title says what the alert is about, not the program's name.
    box.setWindowTitle(QString::fromStdString(alert.windowTitle.empty() ? alert.title : alert.windowTitle));
    box.setText(QString::fromStdString(alert.title));
    if (!alert.text.empty()) box.setInformativeText(QString::fromStdString(alert.text));
    styleAlert(box, alert.firstIsDestructive ? Icon::warning : Icon::info);
    std::vector<QAbstractButton*> buttons;
    const std::vector<std::string> names = alert.buttons.empty() ? std::vector<std::string>{"OK"} : alert.buttons;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto role = i == 0 ? (alert.firstIsDestructive ? QMessageBox::DestructiveRole : QMessageBox::AcceptRole)
                                 : QMessageBox::RejectRole;
        buttons.push_back(box.addButton(QString::fromStdString(names[i]), role));
    }
    box.setDefaultButton(static_cast<QPushButton*>(buttons.front()));
    // Escape answers with the last button: "Later", "Keep Recording", or the only one.
    box.setEscapeButton(buttons.back());
    box.exec();
    const auto chosen = std::find(buttons.begin(), buttons.end(), box.clickedButton());
    return chosen == buttons.end() ? static_cast<int>(names.size()) : static_cast<int>(chosen - buttons.begin());
}

void QtShellPanels::openProject(const ProjectPackage& package) {
    if (onOpenProject) onOpenProject(package);
}

std::vector<ScreenInfo> QtShellPanels::screens() {
    // The displays as the capture names them (RandR outputs), in the capture's order.
    std::vector<ScreenInfo> list;
    if (sessionCaptureBackend() == CaptureBackend::portal) {
        // On Wayland the desktop's dialog chooses the screen; the take records "the shared
        // screen", placed here where Qt shows the primary screen.
        if (const QScreen* primary = QGuiApplication::primaryScreen()) {
            const QRect g = primary->geometry();
            list.push_back({PortalScreen::streamDisplayID, Rect2{double(g.x()), double(g.y()), double(g.width()), double(g.height())}});
        }
        return list;
    }
    try {
        for (const ShareableDisplay& display : openX11Screen()->loadShareableContent().displays)
            list.push_back({display.displayID, display.frame});
    } catch (const std::exception&) {
    }
    return list;
}

std::optional<ScreenInfo> QtShellPanels::screenUnderPointer() {
    const QPoint pointer = QCursor::pos();
    for (const ScreenInfo& screen : screens()) {
        const Rect2& f = screen.frame;
        if (pointer.x() >= f.x && pointer.x() < f.x + f.width && pointer.y() >= f.y && pointer.y() < f.y + f.height)
            return screen;
    }
    return std::nullopt;
}

std::optional<ScreenInfo> QtShellPanels::mainScreen() {
    const std::vector<ScreenInfo> list = screens();
    if (list.empty()) return std::nullopt;
    // The display where Qt's primary screen lies, else the first.
    if (const QScreen* primary = QGuiApplication::primaryScreen()) {
        const QPoint origin = primary->geometry().topLeft();
        for (const ScreenInfo& screen : list)
            if (screen.frame.x == origin.x() && screen.frame.y == origin.y()) return screen;
    }
    return list.front();
}

bool QtShellPanels::moveToTrash(const std::filesystem::path& path) {
    return qm::moveToTrash(path);
}

void QtShellPanels::activateOwnerOfWindow(std::uint32_t windowID) { activateForeignWindow(windowID); }

void QtShellPanels::setActivationPolicy(ActivationPolicy policy) {
    TaskbarPresence::shared().setHidden(policy == ActivationPolicy::accessory);
}

void QtShellPanels::printLine(std::string_view tag, std::string_view text) { printConsoleLine(tag, text); }

void QtShellPanels::printReason(std::string_view text) {
    const std::string line = "quillmere: " + consoleText(text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

void QtShellPanels::terminate(int exitCode) { QCoreApplication::exit(exitCode); }

}  // namespace qm
