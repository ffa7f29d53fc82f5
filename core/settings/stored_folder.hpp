#pragma once
// The folder-of-JSON-files pattern shared by the preset and brand-kit stores.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// Creates the folder (with its parents; errors ignored), removes the temporaries of writers
// that were killed, and returns the regular files in it whose extension is exactly ".json", in
// the order the folder lists them. Never fails.
std::vector<std::filesystem::path> storedJsonFiles(const std::filesystem::path& folder);

// Writes a stored file atomically; logs and returns false on any error, leaving the old file.
bool writeStoredFile(const std::filesystem::path& file, std::string_view contents, std::string_view category);

}  // namespace qm
