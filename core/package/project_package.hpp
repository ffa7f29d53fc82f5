#pragma once
// A project package: the "<name>.qmproj" folder holding one recording and its edited
// project. Knows where every file lives and loads and saves each with its own failure
// policy: the manifest and the project throw; the input logs, flag times and cursor catalog
// load as empty values when missing or unreadable and are saved on a best-effort basis.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/package/file_io.hpp"
#include "core/package/cursor_catalog.hpp"
#include "core/package/cursor_log.hpp"
#include "core/package/element_log.hpp"
#include "core/model/json_coding.hpp"
#include "core/package/key_log.hpp"
#include "core/model/look_settings.hpp"
#include "core/model/project.hpp"
#include "core/package/recording_manifest.hpp"

namespace qm {

// What loading a project file had to leave behind, for the caller to tell the user.
struct ProjectLoadNotes {
    // Keys that were present but unreadable and took their default, and keys not known:
    // both would be gone after the next save.
    DecodeReport report;
    // Where the file was kept as it was, before any save could overwrite it; absent when
    // nothing was lost or keeping it failed (then a warning went through the log hook).
    std::optional<std::filesystem::path> keptOriginal;
};

struct ProjectPackage {
    static constexpr std::string_view fileExtension = "qmproj";

    std::filesystem::path url;  // the package folder; nothing is checked or cached

    ProjectPackage() = default;
    explicit ProjectPackage(std::filesystem::path url_) : url(std::move(url_)) {}

    // ---- Paths (composed from `url` alone; they create and check nothing) ----
    std::filesystem::path projectURL() const { return url / "project.json"; }
    std::filesystem::path thumbnailURL() const { return url / "thumbnail.jpg"; }
    std::filesystem::path derivedURL() const { return url / "derived"; }
    std::filesystem::path recordingURL() const { return url / "recording"; }
    std::filesystem::path manifestURL() const { return recordingURL() / "manifest.json"; }
    std::filesystem::path cursorLogURL() const { return recordingURL() / "cursor.bin"; }
    std::filesystem::path keyLogURL() const { return recordingURL() / "keys.ndjson"; }
    std::filesystem::path flagsURL() const { return recordingURL() / "flags.json"; }
    std::filesystem::path elementsURL() const { return recordingURL() / "elements.ndjson"; }
    std::filesystem::path cursorsURL() const { return recordingURL() / "cursors"; }
    std::filesystem::path cursorCatalogURL() const { return cursorsURL() / "catalog.json"; }
    // The media file a manifest track names, inside recording/. Absent when the name is not a
    // single plain file name (a path, "..", empty): such a track counts as missing.
    std::optional<std::filesystem::path> trackURL(std::string_view file) const;

    // ---- Files ----
    // Creates recording/, derived/ and recording/cursors/ with any missing parents; existing
    // folders count as success. Throws FileError for the first folder that cannot be made.
    void createDirectories() const;

    // Throws FileError when the file cannot be read, DecodeError when it does not decode.
    RecordingManifest loadManifest() const;
    // Replaces the file atomically; throws EncodeError or FileError and leaves the old file.
    void saveManifest(const RecordingManifest& manifest) const;

    // Reads, decodes and normalizes project.json. Throws FileError when it cannot be read and
    // DecodeError when it does not decode. When the reader had to drop or replace anything,
    // the file is first copied, unchanged, to a sibling "project.original.json" (numbered
    // when an earlier, different copy is there), and `notes` says what and where.
    Project loadProject() const;
    Project loadProject(ProjectLoadNotes& notes) const;
    // Writes the project as it is (not normalized), atomically; throws EncodeError or
    // FileError and leaves the old file.
    void saveProject(const Project& project) const;

    // Never fail: a missing or unreadable file gives the empty log, list or catalog.
    CursorLog loadCursorLog() const;
    std::vector<KeyEvent> loadKeyEvents() const;
    std::vector<ElementHit> loadElements() const;

    // The flag times in ascending order; empty when the file is missing, unreadable or not an
    // array of numbers.
    std::vector<double> loadFlags() const;
    // The flag times held by the text of a flags file, as loadFlags() reads them.
    static std::vector<double> flagsFromText(std::string_view text);
    // Writes the times in the given order, atomically. Never throws: a failure writes nothing
    // and is reported through the core's log hook.
    void saveFlags(const std::vector<double>& flags) const;

    CursorCatalog loadCursorCatalog() const;
    // Never throws: a failure writes nothing and is reported through the core's log hook.
    void saveCursorCatalog(const CursorCatalog& catalog) const;

    friend bool operator==(const ProjectPackage&, const ProjectPackage&) = default;
};

}  // namespace qm
