// The program's entry point: runs the command-line mode the arguments ask for.
#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/shell/ai_modes.hpp"
#include "cli/programs.hpp"
#include "app/shell/export_mode.hpp"
#include "app/shell/launch.hpp"
#include "app/shell/launch_modes.hpp"
#include "app/shell/log_categories.hpp"
#include "export/termination_signals.hpp"

int main(int argc, char** argv) {
    // Before anything else: a termination signal from now on waits for the mode that acts on
    // it (the resident program, the unattended take, the export) instead of ending the
    // program halfway through its work.
    qm::TerminationSignals::install();
    const std::vector<std::string> arguments(argv, argv + argc);
    // Help, version and a command line that cannot be used are answered before anything starts.
    const qm::cli::Outcome read = qm::cli::read(qm::cli::quillmereProgram(), arguments);
    if (read.reply) {
        std::fputs(read.reply->text.c_str(), read.reply->toStandardError ? stderr : stdout);
        return read.reply->status;
    }
    qm::installLogCategories(read.line->has("verbose"));
    const auto mode = qm::launchModeFor(*read.line);
    // Every mode but the export and the AI modes is the launch sequence's.
    if (!mode || !(std::holds_alternative<qm::ExportModeRequest>(*mode) || qm::isAILaunchMode(*mode))) {
        return qm::runLaunchSequence(argc, argv, arguments, mode);
    }
    const bool exporting = std::holds_alternative<qm::ExportModeRequest>(*mode);
    if (exporting) {
        // A library that fails by crashing (the software GPU does when memory runs out) still
        // leaves one line and no half-written file.
        qm::TerminationSignals::reportFaults(
            "EXPORT_ERROR Export failed: the program stopped on a fault, which happens when memory runs out.");
    }
    // The automation modes show no window: without a display they draw offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    if (const auto status = qm::runAILaunchMode(*mode)) return *status;
    const auto& request = std::get<qm::ExportModeRequest>(*mode);
    const qm::ExportModeOutcome outcome = qm::runExportMode(request.package, request.output);
    for (const std::string& warning : outcome.warnings) std::printf("%s\n", warning.c_str());
    std::printf("%s\n", outcome.line.c_str());
    std::fflush(stdout);
    return outcome.succeeded ? 0 : 1;
}
