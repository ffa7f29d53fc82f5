// qm-sample PATH [options]: writes the built-in sample project package to PATH.
#include <QGuiApplication>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "core/model/console_text.hpp"
#include "export/termination_signals.hpp"
#include "generated/sample_project.hpp"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: qm-sample PATH [--duration SECONDS] [--size WIDTHxHEIGHT] [--fps N]\n"
                 "                 [--no-camera] [--no-mic] [--no-system-audio] [--no-keystrokes]\n"
                 "Writes the sample project package to PATH (a folder ending in .qmproj). An existing\n"
                 "package there is replaced; anything else there is left alone and reported.\n");
    return 2;
}

bool parseNumber(std::string_view text, double& out) {
    char* end = nullptr;
    const std::string copy(text);
    out = std::strtod(copy.c_str(), &end);
    return !copy.empty() && end == copy.c_str() + copy.size();
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything else: a termination signal cancels the run, which then removes its
    // staging folder.
    qm::TerminationSignals::install();
    qm::DemoProjectOptions options;
    std::string path;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        double number = 0;
        if (arg == "--duration" && hasValue && parseNumber(argv[i + 1], number)) {
            options.duration = number;
            ++i;
        } else if (arg == "--fps" && hasValue && parseNumber(argv[i + 1], number) && number == static_cast<int>(number)) {
            options.fps = static_cast<int>(number);
            ++i;
        } else if (arg == "--size" && hasValue) {
            int width = 0, height = 0;
            char extra = 0;
            if (std::sscanf(argv[i + 1], "%dx%d%c", &width, &height, &extra) != 2) return usage();
            options.width = width;
            options.height = height;
            ++i;
        } else if (arg == "--no-camera") {
            options.includeCamera = false;
        } else if (arg == "--no-mic") {
            options.includeMic = false;
        } else if (arg == "--no-system-audio") {
            options.includeSystemAudio = false;
        } else if (arg == "--no-keystrokes") {
            options.includeKeystrokes = false;
        } else if (!arg.starts_with("--") && path.empty()) {
            path = arg;
        } else {
            return usage();
        }
    }
    if (path.empty()) return usage();

    // Text is drawn with Qt's GUI module, which needs an application; no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::atomic<bool> stop{false};
    qm::TerminationSignals termination([&](int) { stop.store(true); });
    try {
        const qm::ProjectPackage package = qm::DemoProjectFactory::create(path, options, [&] { return stop.load(); });
        qm::printConsoleLine("", package.url.string());
        return 0;
    } catch (const std::exception& error) {
        if (const int signal = termination.received()) {
            std::fprintf(stderr, "qm-sample: stopped by %s; nothing was written.\n", qm::TerminationSignals::name(signal));
            return 1;
        }
        qm::printConsoleLine("qm-sample: ", error.what(), stderr);
        return 1;
    }
}
