// qm-guide PACKAGE FORMAT OUT: writes the step-by-step guide of a project package, one step
// per click and shortcut, as FORMAT "markdown" (a folder named OUT without its extension),
// "html" or "pdf". Prints "GUIDE_OK PATH (N steps)" or "GUIDE_ERROR reason".
#include <QGuiApplication>

#include <cstdio>
#include <exception>
#include <string>

#include "core/package/project_package.hpp"
#include "core/story/guide_steps.hpp"
#include "export/guide_exporter.hpp"
#include "export/termination_signals.hpp"

namespace {

// Outside text printed on one line: control characters become spaces so nothing can forge
// another line.
std::string oneLine(std::string text) {
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr,
                     "usage: qm-guide PACKAGE FORMAT OUT\n"
                     "Writes the step-by-step guide of the project package PACKAGE. FORMAT is markdown\n"
                     "(a folder named OUT without its extension), html or pdf.\n");
        return 2;
    }
    const auto format = qm::guideFormatFromString(argv[2]);
    if (!format) {
        std::printf("GUIDE_ERROR unknown format %s (use markdown, html or pdf)\n", oneLine(argv[2]).c_str());
        return 2;
    }
    // A library that fails by crashing or by waiting for a thread it could not start (both
    // happen when memory runs out) still ends with one line and status 1.
    qm::TerminationSignals::reportFaults("GUIDE_ERROR The program stopped on a fault or could not start a thread, "
                                         "which happens when memory runs out.");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    try {
        const qm::ProjectPackage package{std::filesystem::path(argv[1])};
        const qm::Project project = package.loadProject();
        const auto steps = qm::GuideStepBuilder::steps(project, package.loadCursorLog().clicks,
                                                       package.loadKeyEvents(), package.loadElements());
        const auto result = qm::GuideExporter::exportGuide(project, package, steps, *format, argv[3]);
        std::printf("GUIDE_OK %s (%lld steps)\n", oneLine(result.url.string()).c_str(),
                    static_cast<long long>(result.steps));
        return 0;
    } catch (const std::exception& error) {
        std::printf("GUIDE_ERROR %s\n", oneLine(error.what()).c_str());
        return 1;
    }
}
