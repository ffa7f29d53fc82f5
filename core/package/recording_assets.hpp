#pragma once
// The opened, read-only form of one package's recording: the package, its manifest and
// its input logs, loaded once and shared by everything that renders or analyses it.
// Immutable after construction, so any thread may read it without locks.
#include <filesystem>
#include <optional>
#include <vector>

#include "core/package/cursor_catalog.hpp"
#include "core/package/cursor_log.hpp"
#include "core/package/key_log.hpp"
#include "core/package/project_package.hpp"
#include "core/package/recording_manifest.hpp"

namespace qm {

class RecordingAssets {
public:
    // Loads the manifest (its read or decoding error is thrown unchanged), then the cursor
    // log, key events, flags and cursor catalog, each empty when missing or unreadable.
    explicit RecordingAssets(ProjectPackage package);

    const ProjectPackage& package() const { return package_; }
    const RecordingManifest& manifest() const { return manifest_; }
    const CursorLog& cursorLog() const { return cursorLog_; }
    const std::vector<KeyEvent>& keyEvents() const { return keyEvents_; }
    const std::vector<double>& flags() const { return flags_; }
    const CursorCatalog& cursorCatalog() const { return cursorCatalog_; }

    // The movie or sound file of a track inside the package's "recording" folder; absent
    // without a track, and absent when the track's file name is not one plain file name
    // (such a track counts as missing). The file itself is not checked.
    std::optional<std::filesystem::path> urlForVideo(const std::optional<RecordingManifest::VideoTrack>& track) const;
    std::optional<std::filesystem::path> urlForAudio(const std::optional<RecordingManifest::AudioTrack>& track) const;

    // True when the manifest lists a usable camera track, whatever its size fields say.
    bool hasCamera() const;
    // The camera's width / height; 16/9 without a camera track, without both sizes or with
    // a height that is not positive.
    double cameraAspect() const;
    // The aspect in pixels of a crop (fractions of the recorded frame) of the source; 16/9
    // when the divisor is not positive.
    double cropAspect(const Rect2& crop) const;

private:
    ProjectPackage package_;
    RecordingManifest manifest_;
    CursorLog cursorLog_;
    std::vector<KeyEvent> keyEvents_;
    std::vector<double> flags_;
    CursorCatalog cursorCatalog_;
};

}  // namespace qm
