// The entry point of the editor window checks: a real Qt application on the X display that
// scripts/with-services.sh starts, in the program's dark style.
#include <gtest/gtest.h>

#include <QApplication>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "app/look/dark_style.hpp"
#include "app/shell/editor_mode.hpp"
#include "app/shell/launch_switches.hpp"

int main(int argc, char** argv) {
    // On the X display the test run provides, whatever the surrounding run asked for.
    qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
    // Settings, caches and data of this run stay in a folder of its own, never the user's.
    const std::string home = std::filesystem::temp_directory_path() / ("qm-window-home-" + std::to_string(::getpid()));
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"}) {
        std::filesystem::create_directories(home + "/" + variable);
        qputenv(variable, QByteArray::fromStdString(home + "/" + variable));
    }
    qm::LaunchSwitches::setProcessArguments({argv[0]});
    QApplication app(argc, argv);
    qm::applyDarkStyle(app);
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return status;
}
