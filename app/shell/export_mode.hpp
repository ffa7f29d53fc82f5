#pragma once
// The unattended export: opens a project package, exports it with the project's own export
// settings (the format chosen by the output file's extension) and reports one line.
#include <filesystem>
#include <string>
#include <vector>

namespace qm {

struct ExportModeOutcome {
    bool succeeded = false;
    // "EXPORT_OK <output> in <seconds>s" or "EXPORT_ERROR <description>".
    std::string line;
    // Printed before it: "EXPORT_WARNING <sentence>" for each thing the video was made
    // without (a picture that could not be read).
    std::vector<std::string> warnings = {};
};

ExportModeOutcome runExportMode(const std::filesystem::path& package, const std::filesystem::path& output);

}  // namespace qm
