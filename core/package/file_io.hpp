#pragma once
// Whole-file reading and atomic replacement, shared by every stored file.
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qm {

struct FileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The most any whole-file read takes in unless told otherwise.
inline constexpr std::size_t defaultReadLimit = 64u << 20;

// Reads a whole file of at most `maxBytes`; throws FileError with the path and the system's
// reason, also for anything that is not a regular file (a pipe, a device, a folder: those
// could block or never end) and for a file larger than the limit.
std::string readWholeFile(const std::filesystem::path& path, std::size_t maxBytes = defaultReadLimit);

// Opens a regular file (or a symbolic link to one) for reading without blocking on pipes or
// devices, which are closed again and refused. Returns the descriptor; throws FileError with
// the path and the reason ("not a regular file").
int openRegularFile(const std::filesystem::path& path);

// Throws FileError unless `path` is a regular file that can be opened for reading.
void requireRegularFile(const std::filesystem::path& path);

// Writes a temporary sibling (a StagingFile, locked while it is written), flushes it to
// storage and renames it over `path`, so readers see either the old or the new content and
// never a mixture. Temporaries of earlier writers of `path` that were killed are removed
// first. Throws FileError.
void writeFileAtomically(const std::filesystem::path& path, std::string_view contents);

// True for a name that is one plain file-name component: not empty, not "." or "..", no "/"
// and no NUL. Names read from a package that may come from someone else must pass before
// they are joined to a folder, so they cannot point outside it.
bool isPlainFileName(std::string_view name);

// The path without a trailing separator: "Talk.qmproj/" and "Talk.qmproj" name one folder.
std::filesystem::path withoutTrailingSeparator(const std::filesystem::path& path);

// True when `path` is `folder` or lies inside it, compared element by element as written
// ("/a/bc" is not inside "/a/b"; a trailing separator on the folder is ignored). Callers that
// must follow links or ".." resolve both paths first.
bool liesWithin(const std::filesystem::path& path, const std::filesystem::path& folder);

// The text of errno as a sentence fragment ("No such file or directory").
std::string systemErrorText(int error);

// Why files cannot be made in `folder` (made first when it is missing), in the system's words
// ("Read-only file system"); none when they can. A file is made and removed again to know:
// permission bits alone do not tell (read-only mounts, the superuser, access lists).
std::optional<std::string> writeProblemIn(const std::filesystem::path& folder);

}  // namespace qm
