#pragma once
// Whole-file reading and atomic replacement, shared by every stored file.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qm {

struct FileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Reads a whole file; throws FileError with the path and the system's reason.
std::string readWholeFile(const std::filesystem::path& path);

// Writes a temporary sibling, flushes it to storage and renames it over `path`, so readers
// see either the old or the new content and never a mixture. Throws FileError.
void writeFileAtomically(const std::filesystem::path& path, std::string_view contents);

// True for a name that is one plain file-name component: not empty, not "." or "..", no "/"
// and no NUL. Names read from a package that may come from someone else must pass before
// they are joined to a folder, so they cannot point outside it.
bool isPlainFileName(std::string_view name);

// The text of errno as a sentence fragment ("No such file or directory").
std::string systemErrorText(int error);

}  // namespace qm
