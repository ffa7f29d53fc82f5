#include "app/shell/recovery.hpp"

#include <cmath>
#include <set>
#include <system_error>

#include "app/shell/capture_types.hpp"
#include "core/capture/project_finalizer.hpp"
#include "platform/media/media_probe.hpp"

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

bool mediaHasDuration(const fs::path& path) {
    std::error_code error;
    if (!fs::is_regular_file(path, error)) return false;
    try {
        const double duration = probeMedia(path).duration;
        return std::isfinite(duration) && duration > 0;
    } catch (const std::exception&) {
        return false;
    }
}

RecordingManifest repairInterruptedRecording(const ProjectPackage& package) {
    // Held while the package is repaired; releasing it removes the lock file the interrupted
    // take left behind.
    const auto lock = RecordingLock::make(package);
    RecordingManifest manifest = package.loadManifest();
    if (!manifest.tracks.screen) throw CaptureError::noContent("The recording has no screen video.");
    const auto screenFile = package.trackURL(manifest.tracks.screen->file);
    if (!screenFile) throw CaptureError::noContent("The screen video is empty or unreadable.");
    const double seconds = probeMedia(*screenFile).duration;
    if (!std::isfinite(seconds) || !(seconds > 0.1)) {
        throw CaptureError::noContent("The screen video is empty or unreadable.");
    }
    manifest.duration = seconds;
    manifest.state = RecordingManifest::State::recovered;
    const auto holdsMedia = [&](const std::string& file) {
        const auto url = package.trackURL(file);
        return url && mediaHasDuration(*url);
    };
    if (manifest.tracks.camera && !holdsMedia(manifest.tracks.camera->file)) manifest.tracks.camera.reset();
    if (manifest.tracks.mic && !holdsMedia(manifest.tracks.mic->file)) manifest.tracks.mic.reset();
    if (manifest.tracks.system && !holdsMedia(manifest.tracks.system->file)) manifest.tracks.system.reset();
    package.saveManifest(manifest);
    return manifest;
}

std::string packageName(const ProjectPackage& package) {
    fs::path url = package.url;
    if (!url.has_filename()) url = url.parent_path();
    return url.stem().string();
}

void recoverPackage(const ProjectPackage& package, const AppSettings& settings, const PresetStore* presets,
                    const BrandKitStore* brandKits) {
    const RecordingManifest manifest = repairInterruptedRecording(package);
    finalizeRecording(package, manifest, packageName(package), settings, presets, brandKits);
}

}  // namespace qm
