#pragma once
// Where an export writes: a file inside a locked hidden staging folder beside the target,
// renamed over the target when complete. The folder goes on every way out, and folders of
// exports to the same target whose process is gone (killed, say) are removed first.
#include <filesystem>
#include <functional>

namespace qm {

// Calls `write` with the path of the file to make, then moves that file over `target`.
// Failures become ExportError with a sentence that names the target: running out of memory
// or of threads says so; anything else thrown passes unchanged.
void runStaged(const std::filesystem::path& target, const std::function<void(const std::filesystem::path&)>& write);

}  // namespace qm
