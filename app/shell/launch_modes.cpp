#include "app/shell/launch_modes.hpp"

#include <charconv>

#include "cli/programs.hpp"

namespace qm {

namespace {

const char* const modeOptions[] = {"auto-record",  "export",       "ai-zooms",          "check-ai",
                                   "ai-chapters",  "render-ui",    "check-mic",         "check-device",
                                   "check-camera", "check-own-capture", "show-picker", "demo",
                                   "open",         "projects"};
static_assert(std::size(modeOptions) == std::variant_size_v<LaunchMode>);

}  // namespace

std::optional<LaunchMode> launchModeFor(const cli::CommandLine& line) {
    const std::string& mode = line.mode();
    if (mode.empty()) return std::nullopt;
    const std::string value = line.value(mode).value_or("");
    if (mode == "auto-record") {
        // The reader accepted it as a number in the C locale's form.
        double seconds = 0;
        std::from_chars(value.data(), value.data() + value.size(), seconds);
        return AutoRecordRequest{seconds, line.value("target").value_or("display")};
    }
    if (mode == "export") return ExportModeRequest{value, line.arguments().at(0)};
    if (mode == "ai-zooms") return AIZoomsModeRequest{value};
    if (mode == "check-ai") return AICheckModeRequest{};
    if (mode == "ai-chapters") return AIChaptersModeRequest{value};
    if (mode == "render-ui") return RenderUIModeRequest{value};
    if (mode == "check-mic") return MicCheckModeRequest{};
    if (mode == "check-device") return DeviceCheckModeRequest{};
    if (mode == "check-camera") return CameraCheckModeRequest{};
    if (mode == "check-own-capture") return OwnCaptureCheckModeRequest{value};
    if (mode == "show-picker") return ShowPickerModeRequest{};
    if (mode == "demo") return DemoModeRequest{};
    if (mode == "open") return OpenModeRequest{value};
    if (mode == "projects") return ProjectsModeRequest{};
    return std::nullopt;
}

std::optional<LaunchMode> launchModeFor(const std::vector<std::string>& arguments) {
    const cli::Outcome outcome = cli::read(cli::quillmereProgram(), arguments);
    return outcome.line ? launchModeFor(*outcome.line) : std::nullopt;
}

std::string launchModeOption(const LaunchMode& mode) { return std::string("--") + modeOptions[mode.index()]; }

}  // namespace qm
