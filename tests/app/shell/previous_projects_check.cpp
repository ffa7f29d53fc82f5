// A way back to earlier projects on a desktop without a tray, through the real program under a
// window manager: the picker's Options › "Previous projects…" shows the program's own list
// (recent first, names and pictures), Open opens the chosen project in an editor, and closing
// that last window says how to come back before the program quits. A second thread drives it
// with xdotool; screenshots go to build/screenshots/previous-projects-<manager>/.
// Runs under scripts/with-services.sh --x11 --pulse --wm NAME.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "app/controls/picker_bar.hpp"
#include "app/editor/editor_window.hpp"
#include "app/shell/launch.hpp"
#include "app/shell/projects_window.hpp"
#include "generated/sample_project.hpp"
#include "support/program_drive.hpp"
#include "support/screen_check.hpp"

namespace qm {
namespace {

std::filesystem::path home;

using test::centre;
using test::click;
using test::onMain;
using test::pace;
using test::shown;
using test::waitUntil;

void screenshot(const std::string& name) {
    const auto folder = test::screenshotFolder() / ("previous-projects-" + std::string(std::getenv("QM_WM")));
    std::filesystem::create_directories(folder);
    const QImage image = test::screenNow();
    image.save(QString::fromStdString((folder / (name + ".png")).string()));
}

// Two earlier projects in the projects folder, the newer one made last (made once the
// application is up: the sample's texts need its fonts; the list is read when it opens).
void makeProjects() {
    DemoProjectOptions options;
    options.duration = 4;
    options.width = 640;
    options.height = 400;
    DemoProjectFactory::create(home / "Quillmere Projects" / "Older Take.qmproj", options);
    DemoProjectFactory::create(home / "Quillmere Projects" / "Product Tour.qmproj", options);
}

void drive() {
    ASSERT_TRUE(waitUntil([] { return shown<PickerBar>() != nullptr; })) << "no picker";
    makeProjects();
    PickerBar* bar = onMain([] { return shown<PickerBar>(); });
    pace(1000);
    click(centre(onMain([&] { return static_cast<QWidget*>(bar->buttonFor("options")); })));
    QMenu* options = onMain([&] { return bar->menuFor("options"); });
    ASSERT_TRUE(waitUntil([&] { return options->isVisible(); })) << "the Options menu did not open";
    pace(500);
    screenshot("1-options");
    const QPoint item = onMain([&] {
        for (QAction* action : options->actions())
            if (action->text().startsWith("Previous projects"))
                return options->mapToGlobal(options->actionGeometry(action).center());
        return QPoint(-1, -1);
    });
    ASSERT_NE(item, QPoint(-1, -1));
    click(item);

    ASSERT_TRUE(waitUntil([] { return shown<ProjectsWindow>() != nullptr; })) << "no list of projects";
    pace(1500);
    screenshot("2-previous-projects");
    ProjectsWindow* list = onMain([] { return shown<ProjectsWindow>(); });
    const std::vector<std::string> names = onMain([&] {
        std::vector<std::string> out;
        for (const ListedProject& project : list->projects()) out.push_back(project.name);
        return out;
    });
    EXPECT_EQ(names, (std::vector<std::string>{"Product Tour", "Older Take"}));
    EXPECT_FALSE(onMain([] { return shown<PickerBar>() != nullptr; })) << "the picker stayed over the list";

    click(centre(onMain([&] { return static_cast<QWidget*>(list->openButton()); })));
    ASSERT_TRUE(waitUntil([] { return shown<EditorWindow>() != nullptr; }, 120)) << "Open opened no editor";
    EXPECT_EQ(onMain([] { return shown<EditorWindow>()->packagePath().stem().string(); }), "Product Tour");
    pace(2000);
    screenshot("3-editor");

    // The last window closes on a desktop without a tray (the sample asks whether to keep it
    // first): the program says how to come back.
    QMetaObject::invokeMethod(qApp, [] { shown<EditorWindow>()->close(); }, Qt::QueuedConnection);
    const auto question = [](const QString& title) {
        return [title] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible() && box->windowTitle() == title)
                    return box;
            return static_cast<QMessageBox*>(nullptr);
        };
    };
    const auto buttonOf = [](QMessageBox* box, const QString& text) {
        return onMain([&] {
            for (QAbstractButton* button : box->buttons())
                if (button->text() == text) return static_cast<QWidget*>(button);
            return static_cast<QWidget*>(nullptr);
        });
    };
    ASSERT_TRUE(waitUntil([&] { return question("Keep Recording?")() != nullptr; })) << "no Keep question";
    pace(500);
    click(centre(buttonOf(onMain(question("Keep Recording?")), "Keep")));
    ASSERT_TRUE(waitUntil([&] { return question("Quillmere Is Quitting")() != nullptr; })) << "the program quit without a word";
    pace(1000);
    screenshot("4-quitting");
    QMessageBox* farewell = onMain(question("Quillmere Is Quitting"));
    const QString text = onMain([&] { return farewell->informativeText(); });
    EXPECT_TRUE(text.contains("applications menu")) << text.toStdString();
    QWidget* quit = buttonOf(farewell, "Quit");
    ASSERT_NE(quit, nullptr);
    click(centre(quit));
}

// The Quit of the program's last question ends it; a failed step ends it after the driver.
TEST(PreviousProjects, WithoutATrayThePickerReachesTheProgramsOwnListOfProjects) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under scripts/with-services.sh --x11 --pulse";
    EXPECT_EQ(test::runDrivenProgram(drive), 0);
}

}  // namespace
}  // namespace qm

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    qm::home = qm::test::freshHome("qm-previous-projects",
                                   R"({"onboardingDone": true, "mode": "display", "showPickerAtLaunch": true})");
    std::filesystem::create_directories(qm::home / "Quillmere Projects");
    const int status = RUN_ALL_TESTS();
    std::filesystem::remove_all(qm::home);
    return status;
}
