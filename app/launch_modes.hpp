#pragma once
// The command-line modes the program recognises, tested in a fixed order; the first that
// applies runs instead of the normal start.
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace qm {

// "--export PACKAGE OUTPUT": export a project package to a video or GIF file.
struct ExportModeRequest {
    std::filesystem::path package;
    std::filesystem::path output;
    friend bool operator==(const ExportModeRequest&, const ExportModeRequest&) = default;
};

// "--ai-zooms PACKAGE", "--ai-chapters PACKAGE", "--check-ai": the AI automation modes.
struct AIZoomsModeRequest {
    std::filesystem::path package;
    friend bool operator==(const AIZoomsModeRequest&, const AIZoomsModeRequest&) = default;
};
struct AIChaptersModeRequest {
    std::filesystem::path package;
    friend bool operator==(const AIChaptersModeRequest&, const AIChaptersModeRequest&) = default;
};
struct AICheckModeRequest {
    friend bool operator==(const AICheckModeRequest&, const AICheckModeRequest&) = default;
};

using LaunchMode = std::variant<ExportModeRequest, AIZoomsModeRequest, AIChaptersModeRequest, AICheckModeRequest>;

// The mode the arguments ask for (index 0, the program path, is compared like the rest),
// or none. Only the first occurrence of an option counts: lacking its values, the option is
// treated as absent and the next mode is tried.
std::optional<LaunchMode> launchModeFor(const std::vector<std::string>& arguments);

}  // namespace qm
