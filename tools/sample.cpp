// qm-sample PATH [options]: writes the built-in sample project package to PATH.
#include <QGuiApplication>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "cli/programs.hpp"
#include "core/model/console_text.hpp"
#include "export/termination_signals.hpp"
#include "generated/sample_project.hpp"

int main(int argc, char** argv) {
    // Before anything else: a termination signal cancels the run, which then removes its
    // staging folder.
    qm::TerminationSignals::install();
    const qm::cli::Outcome read = qm::cli::read(qm::cli::sampleProgram(), argc, argv);
    if (read.reply) {
        std::fputs(read.reply->text.c_str(), read.reply->toStandardError ? stderr : stdout);
        return read.reply->status;
    }
    // The reader accepted every value in its range.
    const qm::cli::CommandLine& line = *read.line;
    qm::DemoProjectOptions options;
    if (const auto duration = line.value("duration")) options.duration = std::strtod(duration->c_str(), nullptr);
    if (const auto fps = line.value("fps")) options.fps = std::atoi(fps->c_str());
    if (const auto size = line.value("size")) std::sscanf(size->c_str(), "%dx%d", &options.width, &options.height);
    options.includeCamera = !line.has("no-camera");
    options.includeMic = !line.has("no-mic");
    options.includeSystemAudio = !line.has("no-system-audio");
    options.includeKeystrokes = !line.has("no-keystrokes");
    const std::string path = line.arguments().front();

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
