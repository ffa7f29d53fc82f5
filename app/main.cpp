// The program's entry point: runs the command-line mode the arguments ask for.
#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/editor/editor_mode.hpp"
#include "app/export_mode.hpp"
#include "app/launch_modes.hpp"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv, argv + argc);
    const auto mode = qm::launchModeFor(arguments);
    if (!mode) {
        if (const auto code = qm::runEditorMode(argc, argv)) return *code;
        std::fprintf(stderr,
                     "usage: quillmere --export PACKAGE OUTPUT\n"
                     "Exports a project package to an MP4 video, or to a GIF when OUTPUT ends in .gif.\n");
        return 2;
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
