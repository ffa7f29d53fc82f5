#include "app/shell/export_mode.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>

#include <QString>
#include <QtGlobal>

#include "editor/audio_derivation.hpp"
#include "core/model/console_text.hpp"
#include "core/package/project_package.hpp"
#include "core/package/staging_folder.hpp"
#include "export/export_engine.hpp"
#include "export/termination_signals.hpp"
#include "core/package/recording_assets.hpp"

namespace qm {

namespace {

ExportFormat formatForPath(const std::filesystem::path& output) {
    std::string extension = output.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".gif" ? ExportFormat::gif : ExportFormat::mp4;
}

// Qt starts threads of its own for large fills and conversions; when one cannot be started
// (no memory or threads left) the painting thread waits for it for ever. Nothing can stop that
// wait, so the export ends here: its staging folder removed and one line that says why.
QtMessageHandler previousHandler = nullptr;

void exportMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.contains(QLatin1String("Thread creation error"))) {
        StagingFolder::removeEveryLiveFolder();
        std::printf("EXPORT_ERROR Export failed: The system could not start another thread for the export.\n");
        std::fflush(stdout);
        std::_Exit(1);
    }
    if (previousHandler) previousHandler(type, context, message);
}

}  // namespace

ExportModeOutcome runExportMode(const std::filesystem::path& package, const std::filesystem::path& output) {
    // SIGTERM, SIGINT and SIGHUP (caught from the first line of main) cancel the export,
    // which then removes what it had written and reports one error line.
    std::mutex lock;
    ExportEngine* running = nullptr;
    TerminationSignals termination(
        [&](int) {
            std::lock_guard guard(lock);
            if (running) running->cancel();
        },
        std::chrono::seconds(10),
        [&] {
            // Asked twice, or not stopped after ten seconds: end now, leaving nothing behind.
            StagingFolder::removeEveryLiveFolder();
            std::printf("EXPORT_ERROR Export was cancelled by %s.\n", TerminationSignals::name(termination.received()));
            std::fflush(stdout);
            std::_Exit(1);
        });
    previousHandler = qInstallMessageHandler(exportMessageHandler);
    struct RestoreHandler {
        ~RestoreHandler() { qInstallMessageHandler(previousHandler); }
    } restoreHandler;
    auto interrupted = [&]() -> std::optional<ExportModeOutcome> {
        if (const int signal = termination.received())
            return ExportModeOutcome{false, std::string("EXPORT_ERROR Export was cancelled by ") +
                                                TerminationSignals::name(signal) + "."};
        return std::nullopt;
    };
    try {
        const ProjectPackage projectPackage(package);
        auto assets = std::make_shared<const RecordingAssets>(projectPackage);
        const Project project = projectPackage.loadProject();
        const auto start = std::chrono::steady_clock::now();
        ExportSettings settings = project.exportDefaults;
        settings.format = formatForPath(output);
        // Only a movie with sound mixes the derived sound; a GIF has none.
        AudioDerivatives derivatives;
        if (settings.format == ExportFormat::mp4 && settings.includeAudio)
            derivatives = deriveAudio(*assets, project, builtinMusicFolder(),
                                      [](const std::string& notice) { std::cerr << notice << '\n'; });
        ExportEngine engine(project, assets, settings, std::move(derivatives), {}, {});
        struct Running {
            std::mutex& lock;
            ExportEngine*& running;
            Running(std::mutex& l, ExportEngine*& r, ExportEngine& engine) : lock(l), running(r) {
                std::lock_guard guard(lock);
                running = &engine;
            }
            ~Running() {
                std::lock_guard guard(lock);
                running = nullptr;
            }
        } registered(lock, running, engine);
        if (termination.received()) engine.cancel();
        engine.run(output, {});
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        char elapsed[32];
        std::snprintf(elapsed, sizeof elapsed, "%.1f", seconds);
        std::vector<std::string> warnings;
        for (const std::string& note : engine.notes()) warnings.push_back("EXPORT_WARNING " + consoleText(note));
        // Every name but .gif makes MPEG-4: said for the names of other containers.
        std::string extension = output.extension().string();
        for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (settings.format == ExportFormat::mp4 &&
            (extension == ".avi" || extension == ".mov" || extension == ".mkv" || extension == ".webm"))
            warnings.push_back("EXPORT_WARNING " + consoleText(output.string()) +
                               " holds MPEG-4 video, as every export does whose name does not end in .gif.");
        // The output's name is the user's: a line feed in it must not start a line of its own.
        return {true, "EXPORT_OK " + consoleText(output.string()) + " in " + elapsed + "s", std::move(warnings)};
    } catch (const std::exception& e) {
        if (auto outcome = interrupted()) return *outcome;
        return {false, "EXPORT_ERROR " + consoleText(e.what())};
    }
}

}  // namespace qm
