#include "app/shell/editor_mode.hpp"

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <optional>
#include <thread>

#include "app/editor/editor_window.hpp"
#include "app/editor/project_opener.hpp"
#include "app/look/alerts.hpp"
#include "app/shell/app_coordinator.hpp"
#include "app/shell/app_services.hpp"
#include "app/shell/launch.hpp"
#include "app/shell/launch_switches.hpp"
#include "app/shell/main_menu.hpp"
#include "generated/sample_project.hpp"

namespace qm {

EditorStartView startViewOf(const LaunchSwitches& switches) {
    EditorStartView start;
    start.tab = switches.tab();
    start.sheet = switches.sheet();
    start.seek = switches.seek();
    start.selectZoom = switches.selectZoom();
    start.selectCallout = switches.selectCallout();
    start.seedFeatures = switches.seedFeatures();
    return start;
}

EditorWindowHooks programEditorHooks() {
    EditorWindowHooks hooks;
    hooks.addMainMenu = [](QMenuBar* bar, std::function<EditorWindow*()> editor) -> WindowMenu* {
        return new MainMenu(bar, std::move(editor));
    };
    hooks.startRetake = [](const ProjectPackage& package, const TimeRange& range) {
        if (AppCoordinator* coordinator = AppCoordinator::shared()) coordinator->startRetake(package, range);
    };
    hooks.undoRetake = [](const ProjectPackage& package) {
        AppCoordinator* coordinator = AppCoordinator::shared();
        if (coordinator) coordinator->undoRetake(package);
        return coordinator != nullptr;
    };
    hooks.services = AppServices::run().editorWindowServices();
    return hooks;
}

std::unique_ptr<ProjectOpener> makeWindowOpener() {
    const LaunchSwitches& switches = LaunchSwitches::current();
    // The command line's editor switches are for the first window the run opens (the project
    // it names, or the sample); a project opened later, from the recent list say, opens plain
    // (no sheet, and never seeded).
    auto pending = std::make_shared<std::optional<LaunchSwitches>>(switches);
    return std::make_unique<ProjectOpener>(
        [pending](const std::filesystem::path& package, ProjectOpener& opener) -> std::unique_ptr<OpenEditor> {
            static const LaunchSwitches plain{{}};
            auto window = std::make_unique<EditorWindow>(package, opener, startViewOf(*pending ? **pending : plain),
                                                         nullptr, programEditorHooks());
            pending->reset();
            return window;
        },
        [](const std::string& title, const std::string& text) {
            QMessageBox box;
            box.setWindowTitle(QString::fromStdString(title));
            box.setText(QString::fromStdString(title));
            box.setInformativeText(QString::fromStdString(text));
            styleAlert(box, Icon::warning);
            box.addButton("OK", QMessageBox::AcceptRole);
            box.exec();
        },
        [](std::unique_ptr<OpenEditor> closed) {
            // Deleted once the close that got here is over.
            if (auto* window = dynamic_cast<EditorWindow*>(closed.get())) {
                closed.release();
                window->deleteLater();
            }
        },
        switches.background());
}

void showAsAsked(OpenEditor& editor, const LaunchSwitches& switches) {
    if (auto* window = dynamic_cast<EditorWindow*>(&editor)) window->applyStartView(startViewOf(switches));
}

bool openSampleProject(ProjectOpening& opener) {
    const auto tell = [](const std::string& why) {
        QMessageBox box(QMessageBox::Warning, "The sample project couldn't be made", "The sample project couldn't be made");
        box.setInformativeText(QString::fromStdString(why));
        box.exec();
    };
    // The user's own cache folder: nobody else's sample is replaced, and one made before, edits
    // and all, is opened as it is.
    std::filesystem::path target;
    try {
        target = sampleProjectLocation();
    } catch (const std::exception& error) {
        tell(error.what());
        return false;
    }
    std::error_code ignored;
    if (std::filesystem::exists(target / "project.json", ignored)) return opener.openProject(target) != nullptr;
    // Made off the UI thread (it takes seconds): the windows keep painting and answering.
    static bool making = false;
    if (making) return false;
    making = true;
    QProgressDialog progress("Making the sample project\u2026", QString(), 0, 0);
    progress.setWindowTitle("Sample Project");
    // Wide enough that a window manager shows the whole title, not an elided one.
    progress.setMinimumWidth(380);
    progress.setMinimumDuration(400);
    QEventLoop wait;
    std::exception_ptr failure;
    std::thread maker([&] {
        try {
            DemoProjectFactory::create(target, DemoProjectOptions{});
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(&wait, &QEventLoop::quit, Qt::QueuedConnection);
    });
    wait.exec();
    maker.join();
    progress.close();
    making = false;
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& error) {
            tell(error.what());
        }
        return false;
    }
    return opener.openProject(target) != nullptr;
}

}  // namespace qm
