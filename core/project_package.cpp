#include "core/project_package.hpp"

#include <algorithm>
#include <exception>
#include <system_error>

#include "core/file_io.hpp"
#include "core/log.hpp"

namespace qm {
namespace {

constexpr std::string_view logCategory = "package";

void createFolder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) throw FileError("Cannot create the folder \"" + folder.string() + "\": " + error.message());
    // An existing file of that name is not a folder.
    if (!std::filesystem::is_directory(folder, error))
        throw FileError("Cannot create the folder \"" + folder.string() + "\": a file of that name is in the way");
}

}  // namespace

bool isPlainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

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
    const std::string text = readWholeFile(manifestURL());
    try {
        return decodeFromText<RecordingManifest>(text);
    } catch (const DecodeError& e) {
        throw DecodeError("The recording manifest \"" + manifestURL().string() + "\" cannot be read. " + e.what());
    }
}

void ProjectPackage::saveManifest(const RecordingManifest& manifest) const {
    writeFileAtomically(manifestURL(), encodeToText(manifest));
}

std::vector<KeyEvent> ProjectPackage::loadKeyEvents() const { return KeyLogCodec::load(keyLogURL()); }

std::vector<ElementHit> ProjectPackage::loadElements() const { return ElementLogCodec::load(elementsURL()); }

std::vector<double> ProjectPackage::loadFlags() const {
    std::vector<double> flags;
    try {
        flags = decodeFromText<std::vector<double>>(readWholeFile(flagsURL()));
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

}  // namespace qm
