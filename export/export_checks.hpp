#pragma once
// What an export checks before it writes anything, so that it neither destroys what it must
// not touch nor reports success for a file with content missing.
#include <filesystem>
#include <string>
#include <vector>

#include "core/model/project.hpp"
#include "core/package/recording_assets.hpp"

namespace qm {

// Refuses a target inside the package being exported (its own recording, say) and a target
// that exists and is not a regular file or a symbolic link to one (a folder, a device, a
// pipe). Throws ExportError.
void checkExportTarget(const std::filesystem::path& target, const std::filesystem::path& package);

// Refuses a manifest whose sizes or length cannot be true of its recording: a size that is
// not a finite number of at least one, points and pixels of different shapes, pixels other
// than the screen movie's, a length well short of that movie's. Throws ExportError.
void checkManifestAgainstMedia(const RecordingAssets& assets);

// Checks the manifest as above, then refuses a recording that would export with a hole: a track named by anything but a plain
// file name inside the package, or a movie wider or taller than the GPU's largest texture
// (`maxTextureSize`, 0 when unknown). Only the tracks the export uses are checked. Throws
// ExportError.
void checkRecordingTracks(const RecordingAssets& assets, bool usesCamera, bool usesSound, int maxTextureSize);
// Only the last part of it: the movies the export uses against the GPU's largest texture.
void checkRecordingSizes(const RecordingAssets& assets, bool usesCamera, int maxTextureSize);

// The pictures of the look that an export draws and that cannot be read (the background
// picture, the watermark): one sentence each, naming the picture and why. The export goes on
// without them, as the frames are drawn without them.
std::vector<std::string> unreadablePictures(const Project& project, const std::filesystem::path& package);

// Shortens the project's recording to the length of its longest readable track when the
// project claims more than a second beyond it, so that a damaged value cannot make work for
// media that does not exist. Logs a warning when it does. Returns whether it changed.
bool fitToRecordedMedia(Project& project, const RecordingAssets& assets);

}  // namespace qm
