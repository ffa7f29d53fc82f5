#pragma once
// A new project package made from any movie file: a copy of the file as its screen
// recording, a manifest that marks it imported, and the first project.
#include <filesystem>
#include <functional>
#include <string>

#include "core/package/project_package.hpp"

namespace qm {

// Writes project.json for a package from its manifest and the project name.
using ProjectFinalizer = std::function<void(const ProjectPackage&, const RecordingManifest&, const std::string&)>;

// Creates "<base>.qmproj" in `projectsFolder` (created when missing), or "<base> 2.qmproj",
// "<base> 3.qmproj", ... when the name is taken; each folder is claimed exclusively, so two
// imports never share one. Throws CaptureError when the file has no video track (leaving the
// empty package), or the media or file error of the step that failed.
ProjectPackage createProjectFromVideo(const std::filesystem::path& video, const std::filesystem::path& projectsFolder,
                                      const ProjectFinalizer& finalize);

}  // namespace qm
