// qm-guide PACKAGE FORMAT OUT: writes the step-by-step guide of a project package, one step
// per click and shortcut, as FORMAT "markdown" (a folder named OUT without its extension),
// "html" or "pdf". Prints "GUIDE_OK PATH (N steps)" or "GUIDE_ERROR reason".
#include <QGuiApplication>

#include <cstdio>
#include <exception>
#include <string>

#include "cli/programs.hpp"
#include "core/model/console_text.hpp"
#include "core/package/project_package.hpp"
#include "core/package/staging_folder.hpp"
#include "core/story/guide_steps.hpp"
#include "export/guide_exporter.hpp"
#include "export/termination_signals.hpp"

int main(int argc, char** argv) {
    // Before anything else: a termination signal from now on ends the run through its watcher.
    qm::TerminationSignals::install();
    const qm::cli::Outcome read = qm::cli::read(qm::cli::guideProgram(), argc, argv);
    if (read.reply) {
        std::fputs(read.reply->text.c_str(), read.reply->toStandardError ? stderr : stdout);
        return read.reply->status;
    }
    // The reader accepted only the three format names.
    const auto format = qm::guideFormatFromString(read.line->arguments()[1]);
    // A library that fails by crashing or by waiting for a thread it could not start (both
    // happen when memory runs out) still ends with one line and status 1.
    qm::TerminationSignals::reportFaults("GUIDE_ERROR The program stopped on a fault or could not start a thread, "
                                         "which happens when memory runs out.");
    // A termination signal ends the run at once with its error line, an earlier guide left as
    // it was; once the new one is in place, the run finishes as it would have.
    qm::StagingFolder::watchResult(*format == qm::GuideExporter::Format::markdown
                                       ? qm::GuideExporter::markdownFolder(argv[3])
                                       : std::filesystem::path(argv[3]));
    qm::TerminationSignals termination([](int signal) {
        const std::string line = std::string("GUIDE_ERROR The guide was stopped by ") +
                                 qm::TerminationSignals::name(signal) + "; nothing was written.";
        qm::TerminationSignals::endWork(line.c_str(), 1);
    });
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    try {
        const qm::ProjectPackage package{std::filesystem::path(argv[1])};
        const qm::Project project = package.loadProject();
        const auto steps = qm::GuideStepBuilder::steps(project, package.loadCursorLog().clicks,
                                                       package.loadKeyEvents(), package.loadElements());
        if (steps.empty()) {
            std::printf("GUIDE_ERROR The project has no steps (no clicks or shortcuts were recorded); nothing "
                        "was written.\n");
            return 1;
        }
        const auto result = qm::GuideExporter::exportGuide(project, package, steps, *format, argv[3]);
        std::printf("GUIDE_OK %s (%lld %s)\n", qm::consoleText(result.url.string()).c_str(),
                    static_cast<long long>(result.steps), result.steps == 1 ? "step" : "steps");
        return 0;
    } catch (const std::exception& error) {
        std::printf("GUIDE_ERROR %s\n", qm::consoleText(error.what()).c_str());
        return 1;
    }
}
