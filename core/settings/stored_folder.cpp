#include "core/settings/stored_folder.hpp"

#include <system_error>

#include "core/model/log.hpp"
#include "core/package/file_io.hpp"
#include "core/package/staging_folder.hpp"

namespace qm {

std::vector<std::filesystem::path> storedJsonFiles(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // Temporaries of writes that were killed halfway are gone by the time the records are read.
    StagingFolder::removeAbandonedIn(folder);
    std::vector<std::filesystem::path> files;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) return files;
    for (const auto end = std::filesystem::directory_iterator(); it != end; it.increment(ec)) {
        if (ec) break;
        const auto& path = it->path();
        if (path.extension() != ".json") continue;
        // Only regular files (or links to them): a folder or a pipe named *.json is not a record.
        std::error_code statusError;
        if (!std::filesystem::is_regular_file(path, statusError)) continue;
        files.push_back(path);
    }
    return files;
}

bool writeStoredFile(const std::filesystem::path& file, std::string_view contents, std::string_view category) {
    try {
        writeFileAtomically(file, contents);
        return true;
    } catch (const std::exception& e) {
        logError(category, e.what());
        return false;
    }
}

}  // namespace qm
