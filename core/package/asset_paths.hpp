#pragma once
// Files a project refers to that live in its package (an imported background picture,
// background music, the brand logo) are stored as names relative to the package folder
// ("derived/background-1F3A9C07.png", "brand-logo.png"), so a package keeps working after
// it is moved or copied. Project files written before that store absolute paths, which
// still load as they are. Rendering, export and the audio builders see absolute paths
// only: they take the project through withPackagePaths() first.
#include <filesystem>
#include <optional>
#include <string>

#include "core/model/project.hpp"

namespace qm {

// The file a stored asset path names: an absolute path as it is, a relative one inside
// `package`. Without a package a relative name is returned unchanged.
std::filesystem::path resolveAssetPath(const std::string& stored, const std::optional<std::filesystem::path>& package);

// What to store for `file`: its name relative to `package` when it lies inside the package
// folder, else its absolute path.
std::string storedAssetName(const std::filesystem::path& file, const std::filesystem::path& package);

// The name a brand logo has inside a package: "brand-logo." and the source's extension in
// lower case ("A.JPG" → "brand-logo.jpg").
std::string logoFileName(const std::filesystem::path& source);

// A copy of `project` whose background image, music and watermark paths are absolute.
Project withPackagePaths(Project project, const std::optional<std::filesystem::path>& package);

}  // namespace qm
