#pragma once
// The command-line modes the program recognises; at most one is given, and it runs instead of
// the normal start.
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cli/command_line.hpp"

namespace qm {

// "--auto-record SECONDS [--target display|area]": record one take unattended and print its
// package.
struct AutoRecordRequest {
    double seconds = 0;
    std::string target = "display";  // the value of "--target", when it is given
    friend bool operator==(const AutoRecordRequest&, const AutoRecordRequest&) = default;
};

// "--export PACKAGE OUTPUT": export a project package to a video or GIF file.
struct ExportModeRequest {
    std::filesystem::path package;
    std::filesystem::path output;
    friend bool operator==(const ExportModeRequest&, const ExportModeRequest&) = default;
};

// "--ai-zooms PACKAGE"
struct AIZoomsModeRequest {
    std::filesystem::path package;
    friend bool operator==(const AIZoomsModeRequest&, const AIZoomsModeRequest&) = default;
};
// "--check-ai"
struct AICheckModeRequest {
    friend bool operator==(const AICheckModeRequest&, const AICheckModeRequest&) = default;
};
// "--ai-chapters PACKAGE"
struct AIChaptersModeRequest {
    std::filesystem::path package;
    friend bool operator==(const AIChaptersModeRequest&, const AIChaptersModeRequest&) = default;
};
// "--render-ui FOLDER"
struct RenderUIModeRequest {
    std::filesystem::path folder;
    friend bool operator==(const RenderUIModeRequest&, const RenderUIModeRequest&) = default;
};
// "--check-mic" (with "--with-camera" and "--no-mic" read by the check itself)
struct MicCheckModeRequest {
    friend bool operator==(const MicCheckModeRequest&, const MicCheckModeRequest&) = default;
};
// "--check-device"
struct DeviceCheckModeRequest {
    friend bool operator==(const DeviceCheckModeRequest&, const DeviceCheckModeRequest&) = default;
};
// "--check-camera"
struct CameraCheckModeRequest {
    friend bool operator==(const CameraCheckModeRequest&, const CameraCheckModeRequest&) = default;
};
// "--check-own-capture FOLDER"
struct OwnCaptureCheckModeRequest {
    std::filesystem::path folder;
    friend bool operator==(const OwnCaptureCheckModeRequest&, const OwnCaptureCheckModeRequest&) = default;
};
// "--show-picker"
struct ShowPickerModeRequest {
    friend bool operator==(const ShowPickerModeRequest&, const ShowPickerModeRequest&) = default;
};
// "--demo"
struct DemoModeRequest {
    friend bool operator==(const DemoModeRequest&, const DemoModeRequest&) = default;
};
// "--open PACKAGE"
struct OpenModeRequest {
    std::filesystem::path package;
    friend bool operator==(const OpenModeRequest&, const OpenModeRequest&) = default;
};

// "--projects": the list of previous projects.
struct ProjectsModeRequest {
    friend bool operator==(const ProjectsModeRequest&, const ProjectsModeRequest&) = default;
};

using LaunchMode =
    std::variant<AutoRecordRequest, ExportModeRequest, AIZoomsModeRequest, AICheckModeRequest, AIChaptersModeRequest,
                 RenderUIModeRequest, MicCheckModeRequest, DeviceCheckModeRequest, CameraCheckModeRequest,
                 OwnCaptureCheckModeRequest, ShowPickerModeRequest, DemoModeRequest, OpenModeRequest,
                 ProjectsModeRequest>;

// The mode a command line that passed asks for, or none.
std::optional<LaunchMode> launchModeFor(const cli::CommandLine& line);
// The same for arguments (index 0 is the program path); none when they cannot be used either.
std::optional<LaunchMode> launchModeFor(const std::vector<std::string>& arguments);

// The option that names a mode ("--auto-record", "--export", ...).
std::string launchModeOption(const LaunchMode& mode);

}  // namespace qm
