#include "app/shell/retake_editors.hpp"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <exception>
#include <optional>
#include <vector>

#include "app/editor/editor_window.hpp"
#include "app/editor/project_opener.hpp"
#include "app/look/theme.hpp"
#include "app/shell/controller_take.hpp"
#include "editor/editor_document.hpp"
#include "editor/preview_engine.hpp"

namespace qm {

namespace {

AppCoordinator* sharedCoordinator = nullptr;

// The editor windows showing `package`, oldest first.
std::vector<EditorWindow*> editorsOf(const ProjectPackage& package) {
    std::vector<EditorWindow*> found;
    if (!qApp) return found;
    const auto wanted = ProjectOpener::canonicalPackagePath(package.url);
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* window = dynamic_cast<EditorWindow*>(widget);
        if (window && ProjectOpener::canonicalPackagePath(window->packagePath()) == wanted) found.push_back(window);
    }
    return found;
}

}  // namespace

AppCoordinator::RetakeHooks defaultRetakeHooks() {
    AppCoordinator::RetakeHooks hooks;
    hooks.windowExists = windowOnScreen;  // the X server's list of windows
    hooks.saveAndCloseEditor = [](const ProjectPackage& package) {
        for (EditorWindow* window : editorsOf(package)) {
            window->document().save();
            window->closeQuietly();
        }
    };
    hooks.pauseAndCloseEditor = [](const ProjectPackage& package) {
        for (EditorWindow* window : editorsOf(package)) {
            window->preview().pause();
            window->closeQuietly();
        }
    };
    hooks.setEditorNotice = [](const ProjectPackage& package, const std::string& notice) {
        // A window closed a moment ago may linger until it is deleted: the shown one counts.
        EditorWindow* target = nullptr;
        for (EditorWindow* window : editorsOf(package)) {
            if (!target || window->isVisible()) target = window;
        }
        if (target) target->setNotice(notice);
    };
    hooks.transcribeNewPart = [](const ProjectPackage& package, const TimeRange& part) {
        EditorWindow* target = nullptr;
        for (EditorWindow* window : editorsOf(package)) {
            if (!target || window->isVisible()) target = window;
        }
        if (target) target->document().transcribeNewPart(part);
    };
    hooks.holdApplication = [](bool hold) {
        // Closing the only editor window would otherwise end the program.
        static std::optional<bool> saved;
        if (!qApp) return;
        if (hold && !saved) {
            saved = QGuiApplication::quitOnLastWindowClosed();
            QGuiApplication::setQuitOnLastWindowClosed(false);
        } else if (!hold && saved) {
            QGuiApplication::setQuitOnLastWindowClosed(*saved);
            saved.reset();
        }
    };
    hooks.showStatus = [](const std::optional<std::string>& status) {
        static QPointer<QLabel> panel;
        if (!status) {
            if (panel) panel->deleteLater();
            return;
        }
        if (!qApp || !QGuiApplication::primaryScreen()) return;
        if (!panel) {
            panel = new QLabel(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                            Qt::WindowDoesNotAcceptFocus);
            panel->setAttribute(Qt::WA_ShowWithoutActivating);
            panel->setObjectName("retakeStatus");
            panel->setStyleSheet(QString("QLabel#retakeStatus { background: %1; color: %2; border: 1px solid %3;"
                                         " border-radius: 10px; padding: 14px 22px; font-size: 14px; }")
                                     .arg(Theme::elevated.name(), Theme::textPrimary.name(QColor::HexArgb),
                                          Theme::hairline.name(QColor::HexArgb)));
        }
        panel->setText(QString::fromStdString(*status));
        panel->adjustSize();
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        panel->move(screen.center() - QPoint(panel->width() / 2, panel->height() / 2));
        panel->show();
    };
    return hooks;
}

void setSharedCoordinator(AppCoordinator* coordinator) { sharedCoordinator = coordinator; }

void clearSharedCoordinator(AppCoordinator* coordinator) {
    if (sharedCoordinator == coordinator) sharedCoordinator = nullptr;
}

AppCoordinator* AppCoordinator::shared() { return sharedCoordinator; }

}  // namespace qm
