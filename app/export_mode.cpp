#include "app/export_mode.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>

#include "core/package/project_package.hpp"
#include "export/export_engine.hpp"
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
    try {
        const ProjectPackage projectPackage(package);
        auto assets = std::make_shared<const RecordingAssets>(projectPackage);
        const Project project = projectPackage.loadProject();
        const auto start = std::chrono::steady_clock::now();
        ExportSettings settings = project.exportDefaults;
        settings.format = formatForPath(output);
        ExportEngine engine(project, assets, settings, AudioDerivatives{}, {}, {});
        engine.run(output, {});
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        char elapsed[32];
        std::snprintf(elapsed, sizeof elapsed, "%.1f", seconds);
        return {true, "EXPORT_OK " + output.string() + " in " + elapsed + "s"};
    } catch (const std::exception& e) {
        return {false, std::string("EXPORT_ERROR ") + e.what()};
    }
}

}  // namespace qm
