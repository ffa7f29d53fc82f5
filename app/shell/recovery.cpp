#include "app/shell/recovery.hpp"

#include <set>
#include <system_error>

#include "app/controls/capture_types.hpp"
#include "capture/written_take.hpp"
#include "core/capture/project_finalizer.hpp"
#include "core/package/file_io.hpp"

namespace qm {

namespace fs = std::filesystem;

std::vector<ProjectPackage> interruptedPackages(const fs::path& projectsFolder,
                                                const std::optional<std::string>& activePath) {
    std::vector<fs::path> candidates;
    std::set<fs::path> seen;
    const auto add = [&](const fs::path& path) {
        const fs::path key = path.lexically_normal();
        if (seen.insert(key).second) candidates.push_back(path);
    };
    std::error_code error;
    for (fs::directory_iterator it(projectsFolder, error), end; !error && it != end; it.increment(error)) {
        const fs::path& path = it->path();
        if (path.extension() == "." + std::string(ProjectPackage::fileExtension)) add(path);
    }
    if (activePath && !activePath->empty()) add(fs::path(*activePath));

    std::vector<ProjectPackage> packages;
    for (const fs::path& path : candidates) {
        const ProjectPackage package(path);
        try {
            if (package.loadManifest().state != RecordingManifest::State::recording) continue;
        } catch (const std::exception&) {
            continue;
        }
        if (RecordingLock::isHeld(package)) continue;
        packages.push_back(package);
    }
    return packages;
}

RecordingManifest repairInterruptedRecording(const ProjectPackage& package) {
    // Held while the package is repaired; releasing it removes the lock file the interrupted
    // take left behind.
    const auto lock = RecordingLock::make(package);
    // The room the take kept aside is given back first: its disk may be full.
    ReservedSpace::removeFrom(package);
    RecordingManifest manifest = manifestForWrittenMedia(package, package.loadManifest());
    manifest.state = RecordingManifest::State::recovered;
    package.saveManifest(manifest);
    return manifest;
}

std::string packageName(const ProjectPackage& package) {
    return withoutTrailingSeparator(package.url).stem().string();
}

void recoverPackage(const ProjectPackage& package, const AppSettings& settings, const PresetStore* presets,
                    const BrandKitStore* brandKits) {
    const RecordingManifest manifest = repairInterruptedRecording(package);
    finalizeRecording(package, manifest, packageName(package), settings, presets, brandKits);
}

}  // namespace qm
