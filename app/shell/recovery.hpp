#pragma once
// Recordings whose process ended before the take was stopped: finding them, checking what
// was written, repairing the manifest and building the first project.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "capture/written_take.hpp"
#include "core/package/project_package.hpp"
#include "core/package/recording_lock.hpp"

namespace qm {

class AppSettings;
class PresetStore;
class BrandKitStore;

// The user-defaults key naming the package of the take being recorded.
inline constexpr std::string_view activeRecordingPathKey = "activeRecordingPath";

// Every package in the projects folder (extension exactly "qmproj") and at `activePath`,
// once each, whose manifest loads, says "recording" and whose lock no live process holds.
// Never fails: what cannot be listed or read is left out.
std::vector<ProjectPackage> interruptedPackages(const std::filesystem::path& projectsFolder,
                                                const std::optional<std::string>& activePath);

// Checks the screen video and rewrites the manifest: its duration, state recovered, and the
// camera, microphone and system-audio tracks only where their files hold media. Throws the
// first failure (CaptureError for a missing or empty screen video) before writing anything.
RecordingManifest repairInterruptedRecording(const ProjectPackage& package);

// The name a package's project takes: its folder's name without the extension.
std::string packageName(const ProjectPackage& package);

// repairInterruptedRecording, then the first project named after the folder.
void recoverPackage(const ProjectPackage& package, const AppSettings& settings,
                    const PresetStore* presets = nullptr, const BrandKitStore* brandKits = nullptr);

}  // namespace qm
