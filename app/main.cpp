// The program's entry point: runs the command-line mode the arguments ask for.
#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/export_mode.hpp"
#include "app/launch_modes.hpp"
#include "app/shell/launch.hpp"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv, argv + argc);
    const auto mode = qm::launchModeFor(arguments);
    // Every mode but the export is the launch sequence's.
    if (!mode || !std::holds_alternative<qm::ExportModeRequest>(*mode)) {
        return qm::runLaunchSequence(argc, argv, arguments, mode);
    }
    // The automation modes show no window: without a display they draw offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const auto& request = std::get<qm::ExportModeRequest>(*mode);
    const qm::ExportModeOutcome outcome = qm::runExportMode(request.package, request.output);
    std::printf("%s\n", outcome.line.c_str());
    std::fflush(stdout);
    return outcome.succeeded ? 0 : 1;
}
