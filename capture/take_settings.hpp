#pragma once
// The settings a take reads and writes: where packages go, and the "activeRecordingPath" key
// that lets the next launch find an interrupted take. Kept apart from the capture headers so
// the settings store's own types stay out of them.
#include <functional>
#include <optional>
#include <string>

#include "core/package/project_package.hpp"

namespace qm {

struct TakeSettings {
    std::function<std::string()> projectsFolder;
    // Stores the path, or removes the key when none.
    std::function<void(const std::optional<std::string>&)> setActiveRecordingPath;

    // The shared settings store of the run.
    static TakeSettings shared();
};

// The first project of a recorded package: the cursor log and clicked elements, the look and
// zoom settings for new recordings and the default brand kit, saved as project.json. Never
// throws; a project that cannot be saved is dropped.
void finalizeRecording(const ProjectPackage& package, const RecordingManifest& manifest, const std::string& name);

}  // namespace qm
