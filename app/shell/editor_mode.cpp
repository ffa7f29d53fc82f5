#include "app/shell/editor_mode.hpp"

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QPalette>
#include <QProgressDialog>
#include <QStyleFactory>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <optional>
#include <thread>

#include "app/editor/editor_window.hpp"
#include "app/editor/project_opener.hpp"
#include "app/look/theme.hpp"
#include "app/shell/launch.hpp"
#include "app/shell/launch_switches.hpp"
#include "generated/sample_project.hpp"

namespace qm {

QPalette darkPalette(const QColor& window, const QColor& base) {
    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, Theme::textPrimary);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, Theme::elevated);
    p.setColor(QPalette::ToolTipBase, Theme::elevated);
    p.setColor(QPalette::ToolTipText, Theme::textPrimary);
    p.setColor(QPalette::Text, Theme::textPrimary);
    p.setColor(QPalette::Button, Theme::control);
    p.setColor(QPalette::ButtonText, Theme::textPrimary);
    p.setColor(QPalette::Highlight, Theme::accent);
    p.setColor(QPalette::HighlightedText, Theme::onAccent);
    p.setColor(QPalette::PlaceholderText, Theme::textTertiary);
    p.setColor(QPalette::Disabled, QPalette::Text, Theme::textTertiary);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, Theme::textTertiary);
    p.setColor(QPalette::Disabled, QPalette::WindowText, Theme::textTertiary);
    return p;
}

void applyDarkStyle(QApplication& app) {
    app.setStyle(QStyleFactory::create("Fusion"));
    app.setPalette(darkPalette(Theme::background, Theme::surface));
    applyEditorStyle(app);
}

void applyEditorStyle(QApplication& app) {
    app.setStyleSheet(QString("QMenu { background: %1; color: %2; border: 1px solid %3; border-radius: 8px; padding: 4px; }"
                              "QMenu::item { padding: 5px 22px 5px 24px; border-radius: 5px; }"
                              "QMenu::item:selected { background: %4; color: %5; }"
                              "QMenu::item:disabled { color: %6; }"
                              "QMenu::separator { height: 1px; background: %3; margin: 4px 8px; }"
                              "QToolTip { background: %1; color: %2; border: 1px solid %3; padding: 4px; }"
                              "QPushButton#copyButton { background: %7; color: %2; border: none; border-radius: 8px;"
                              " padding: 0 12px; font-weight: 500; }"
                              "QPushButton#copyButton:hover { background: %8; }"
                              "QSlider::groove:horizontal { height: 3px; background: %7; border-radius: 1px; }"
                              "QSlider::sub-page:horizontal { background: %9; border-radius: 1px; }"
                              "QSlider::handle:horizontal { background: white; width: 12px; height: 12px;"
                              " margin: -5px 0; border-radius: 6px; }")
                          .arg(Theme::elevated.name(), Theme::textPrimary.name(QColor::HexArgb),
                               QColor(255, 255, 255, 26).name(QColor::HexArgb), Theme::accent.name(),
                               Theme::onAccent.name(), Theme::textTertiary.name(QColor::HexArgb),
                               Theme::control.name(), Theme::control.lighter(120).name(), Theme::accent.name()));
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
            auto window = std::make_unique<EditorWindow>(package, opener, *pending ? **pending : plain);
            pending->reset();
            return window;
        },
        [](const std::string& title, const std::string& text) {
            QMessageBox box(QMessageBox::Warning, QString::fromStdString(title), QString::fromStdString(title));
            box.setInformativeText(QString::fromStdString(text));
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
    if (auto* window = dynamic_cast<EditorWindow*>(&editor)) window->applyLaunchSwitches(switches);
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
