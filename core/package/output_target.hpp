#pragma once
// The one place that decides where a file or folder the user named may be written, and how it
// gets there. Every writer of such an output (video and GIF exports, still frames, guides,
// transcripts, presets) checks its target here and writes through one of the writers below:
// a refused target is refused with the same sentence everywhere, nothing is ever written
// through a link planted beside the target, and a failed write leaves the earlier file or
// folder as it was.
#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include "core/package/file_io.hpp"

namespace qm {

// A target that must not be written; what() is the sentence for the user.
struct OutputRefused : FileError {
    using FileError::FileError;
};

enum class OutputKind { file, folder };

// Throws OutputRefused for:
// - an empty target;
// - a target that is, or lies inside, one of `readFrom` (the packages and files the output is
//   made from), also when reached through links or "..";
// - for a file: a target that exists and is not a regular file or a link to one (a folder, a
//   pipe, a device, a link to nothing); for a folder: one that exists and is not a folder.
void checkOutputTarget(const std::filesystem::path& target, const std::vector<std::filesystem::path>& readFrom,
                       OutputKind kind = OutputKind::file);

// Writes `contents` to an exclusively created temporary beside `target` and renames it over
// the target once it is on storage. Throws FileError.
void writeOutputFile(const std::filesystem::path& target, std::string_view contents);

// Calls `write` with the path of a file to make inside a fresh, private, locked folder beside
// `target` (its name unpredictable and within the longest a file name may be), then renames
// that file over the target. The folder goes on every way out; folders left by writers that
// were killed are removed first. Throws FileError for the folder and the rename; whatever
// `write` throws passes unchanged, and the target is then untouched.
void writeOutputThrough(const std::filesystem::path& target,
                        const std::function<void(const std::filesystem::path&)>& write);

// The same for a folder: `fill` gets an empty private folder beside `folder` to fill; when it
// returns, that folder takes the place of `folder`, and an earlier folder there is removed
// only once the new one is in place. Throws FileError; whatever `fill` throws passes
// unchanged, and an earlier folder then stays as it was.
void writeOutputFolder(const std::filesystem::path& folder,
                       const std::function<void(const std::filesystem::path&)>& fill);

}  // namespace qm
