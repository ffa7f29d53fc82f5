#include "core/package/project_package.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <system_error>

#include "core/package/file_io.hpp"
#include "core/model/log.hpp"
#include "core/model/text_cleaning.hpp"
#include "core/model/project_file.hpp"
#include "core/package/element_log.hpp"
#include "core/package/key_log.hpp"

namespace qm {
namespace {

constexpr std::string_view logCategory = "package";

// What the package's small descriptive files may weigh; the project file and the logs take
// the default limit.
constexpr std::size_t manifestReadLimit = 4u << 20;
constexpr std::size_t smallFileReadLimit = 4u << 20;

void createFolder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) throw FileError("Cannot create the folder \"" + folder.string() + "\": " + error.message());
    // An existing file of that name is not a folder.
    if (!std::filesystem::is_directory(folder, error))
        throw FileError("Cannot create the folder \"" + folder.string() + "\": a file of that name is in the way");
}

// Keeps the project file's text beside it under a name no save touches. A copy already there
// with the same text is reused, so opening the same damaged file twice keeps one copy.
std::filesystem::path keepOriginal(const std::filesystem::path& projectFile, const std::string& text) {
    const auto folder = projectFile.parent_path();
    for (int n = 1; n <= 1000; ++n) {
        const auto candidate =
            folder / (n == 1 ? std::string("project.original.json") : "project.original-" + std::to_string(n) + ".json");
        std::error_code error;
        if (!std::filesystem::exists(std::filesystem::symlink_status(candidate, error))) {
            writeFileAtomically(candidate, text);
            return candidate;
        }
        if (std::filesystem::is_regular_file(std::filesystem::symlink_status(candidate, error))) {
            try {
                if (readWholeFile(candidate, text.size()) == text) return candidate;
            } catch (const FileError&) {
                // Unreadable: leave it and try the next name.
            }
        }
    }
    throw FileError("no free name for a copy of \"" + projectFile.string() + "\"");
}

void noteFallback(std::vector<std::string>& fallbacks, const std::string& key) {
    if (std::find(fallbacks.begin(), fallbacks.end(), key) == fallbacks.end()) fallbacks.push_back(key);
}

bool mentions(const std::vector<std::string>& fallbacks, const std::string& key) {
    return std::find(fallbacks.begin(), fallbacks.end(), key) != fallbacks.end();
}

// Values no edit makes, which only a damaged file holds, and which clamping alone would turn
// into a wrong video: a crop side outside its range (the recording squeezed into a strip), a
// recording of no length (a video of one frame), an export size that could not be read (a
// preset that enlarges the recording). Each goes back to what a new project of the recording
// has, noted like an unreadable value. Values only slightly outside their range are left to
// normalization, which clamps them.
void repairImpossibleValues(ProjectReading& reading, const std::optional<RecordingManifest>& manifest) {
    Project& project = reading.project;
    auto& fallbacks = reading.report.fallbacks;
    constexpr double slack = 1e-9;
    const auto soundAxis = [&](double origin, double side) {
        return std::isfinite(origin) && std::isfinite(side) && origin >= -slack &&
               origin <= LookSettings::cropOriginRange.upperBound + slack && side >= LookSettings::cropMinSide - slack &&
               side <= 1 + slack;
    };
    Rect2& crop = project.look.crop;
    if (!soundAxis(crop.x, crop.width)) {
        crop.x = 0;
        crop.width = 1;
        noteFallback(fallbacks, "look.crop");
    }
    if (!soundAxis(crop.y, crop.height)) {
        crop.y = 0;
        crop.height = 1;
        noteFallback(fallbacks, "look.crop");
    }
    if (project.exportDefaults.gifLongSide < 2) {
        project.exportDefaults.gifLongSide = ExportSettings{}.gifLongSide;
        noteFallback(fallbacks, "exportDefaults.gifLongSide");
    }
    if (!manifest) return;
    constexpr double slackBeyondTake = 1.0;
    const bool finished = manifest->state != RecordingManifest::State::recording;
    if (finished && manifest->duration > 0 && project.sourceDuration > manifest->duration + slackBeyondTake) {
        // A recording cannot be longer than its take: a larger value would make work for
        // media that does not exist.
        project.sourceDuration = manifest->duration;
        noteFallback(fallbacks, "sourceDuration");
    } else if (finished && !(project.sourceDuration >= Clip::minDuration) && manifest->duration >= Clip::minDuration &&
               std::isfinite(manifest->duration)) {
        project.sourceDuration = manifest->duration;
        noteFallback(fallbacks, "sourceDuration");
    }
    if (mentions(fallbacks, "exportDefaults") || mentions(fallbacks, "exportDefaults.resolution")) {
        project.exportDefaults.resolution = largestPresetWithin(manifest->source.pixelSize);
    }
}

std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& item : items) {
        if (!out.empty()) out += ", ";
        out += "\"" + item + "\"";
    }
    return out;
}

}  // namespace

std::optional<std::filesystem::path> ProjectPackage::trackURL(std::string_view file) const {
    if (!isPlainFileName(file)) return std::nullopt;
    return recordingURL() / std::filesystem::path(std::string(file));
}

void ProjectPackage::createDirectories() const {
    createFolder(recordingURL());
    createFolder(derivedURL());
    createFolder(cursorsURL());
}

RecordingManifest ProjectPackage::loadManifest() const {
    const std::string text = readWholeFile(manifestURL(), manifestReadLimit);
    try {
        return decodeFromText<RecordingManifest>(text);
    } catch (const DecodeError& e) {
        throw DecodeError("The recording manifest \"" + manifestURL().string() + "\" cannot be read. " + asSentence(e.what()));
    }
}

void ProjectPackage::saveManifest(const RecordingManifest& manifest) const {
    writeFileAtomically(manifestURL(), encodeToText(manifest));
}

Project ProjectPackage::loadProject() const {
    ProjectLoadNotes notes;
    return loadProject(notes);
}

Project ProjectPackage::loadProject(ProjectLoadNotes& notes) const {
    const std::string text = readWholeFile(projectURL());
    ProjectReading reading;
    try {
        reading = readProjectText(text);
    } catch (const DecodeError& e) {
        throw DecodeError("The project \"" + projectURL().string() + "\" cannot be read. " + asSentence(e.what()));
    }
    std::optional<RecordingManifest> manifest;
    try {
        manifest = loadManifest();
    } catch (const std::exception&) {
        // Without a readable manifest there is nothing to check the recording's values against.
    }
    repairImpossibleValues(reading, manifest);
    notes = ProjectLoadNotes{std::move(reading.report), std::nullopt};
    if (!notes.report.empty()) {
        std::string what;
        if (!notes.report.fallbacks.empty())
            what += "unreadable or impossible values replaced: " + joined(notes.report.fallbacks);
        if (!notes.report.unknownKeys.empty())
            what += std::string(what.empty() ? "" : "; ") + "unknown keys: " + joined(notes.report.unknownKeys);
        try {
            notes.keptOriginal = keepOriginal(projectURL(), text);
            logWarning(logCategory, "The project \"" + projectURL().string() + "\" was opened with " + what +
                                        ". The file as it was is kept as \"" + notes.keptOriginal->string() + "\".");
        } catch (const std::exception& e) {
            logError(logCategory, "The project \"" + projectURL().string() + "\" was opened with " + what +
                                      ", and its original could not be kept: " + e.what());
        }
    }
    reading.project.normalize();
    return std::move(reading.project);
}

void ProjectPackage::saveProject(const Project& project) const {
    writeFileAtomically(projectURL(), writeProjectText(project));
}

CursorLog ProjectPackage::loadCursorLog() const { return CursorLog::load(cursorLogURL()); }

std::vector<KeyEvent> ProjectPackage::loadKeyEvents() const { return KeyLogCodec::load(keyLogURL()); }

std::vector<ElementHit> ProjectPackage::loadElements() const { return ElementLogCodec::load(elementsURL()); }

std::vector<double> ProjectPackage::loadFlags() const {
    try {
        return flagsFromText(readWholeFile(flagsURL(), smallFileReadLimit));
    } catch (const std::exception&) {
        return {};
    }
}

std::vector<double> ProjectPackage::flagsFromText(std::string_view text) {
    std::vector<double> flags;
    try {
        flags = decodeFromText<std::vector<double>>(text);
    } catch (const std::exception&) {
        return {};
    }
    std::stable_sort(flags.begin(), flags.end());
    return flags;
}

void ProjectPackage::saveFlags(const std::vector<double>& flags) const {
    try {
        writeFileAtomically(flagsURL(), encodeToText(flags));
    } catch (const std::exception& e) {
        logWarning(logCategory, std::string("The flag times were not saved: ") + e.what());
    }
}

CursorCatalog ProjectPackage::loadCursorCatalog() const {
    try {
        return decodeFromText<CursorCatalog>(readWholeFile(cursorCatalogURL(), smallFileReadLimit));
    } catch (const std::exception&) {
        return {};
    }
}

void ProjectPackage::saveCursorCatalog(const CursorCatalog& catalog) const {
    try {
        writeFileAtomically(cursorCatalogURL(), encodeToText(catalog));
    } catch (const std::exception& e) {
        logWarning(logCategory, std::string("The cursor catalog was not saved: ") + e.what());
    }
}

}  // namespace qm
