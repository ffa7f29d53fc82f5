#include "app/export_mode.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>

#include "core/package/project_package.hpp"
#include "export/export_engine.hpp"
#include "export/termination_signals.hpp"
#include "render/recording_assets.hpp"

namespace qm {

namespace {

ExportFormat formatForPath(const std::filesystem::path& output) {
    std::string extension = output.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".gif" ? ExportFormat::gif : ExportFormat::mp4;
}

}  // namespace

ExportModeOutcome runExportMode(const std::filesystem::path& package, const std::filesystem::path& output) {
    // SIGTERM, SIGINT and SIGHUP cancel the export (when main blocked them), which then
    // removes what it had written and reports one error line.
    std::mutex lock;
    ExportEngine* running = nullptr;
    TerminationSignals termination([&](int) {
        std::lock_guard guard(lock);
        if (running) running->cancel();
    });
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
        ExportEngine engine(project, assets, settings, AudioDerivatives{}, {}, {});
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
        return {true, "EXPORT_OK " + output.string() + " in " + elapsed + "s"};
    } catch (const std::exception& e) {
        if (auto outcome = interrupted()) return *outcome;
        return {false, std::string("EXPORT_ERROR ") + e.what()};
    }
}

}  // namespace qm
