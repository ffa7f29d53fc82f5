// The entry point of the editor window checks: a real Qt application on the X display that
// scripts/with-services.sh starts, in the program's dark style.
#include <gtest/gtest.h>

#include <QApplication>

#include "app/editor/editor_mode.hpp"
#include "app/shell/launch_switches.hpp"

int main(int argc, char** argv) {
    // On the X display the test run provides, whatever the surrounding run asked for.
    qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
    qm::LaunchSwitches::setProcessArguments({argv[0]});
    QApplication app(argc, argv);
    qm::applyDarkStyle(app);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
