#include "app/shell/launch_modes.hpp"

#include <algorithm>
#include <charconv>

namespace qm {

namespace {

// The values after the first occurrence of `option`, when there are at least `count`.
std::optional<std::vector<std::string>> valuesAfter(const std::vector<std::string>& arguments, const std::string& option,
                                                    std::size_t count) {
    const auto it = std::find(arguments.begin(), arguments.end(), option);
    if (it == arguments.end()) return std::nullopt;
    const auto index = static_cast<std::size_t>(it - arguments.begin());
    if (arguments.size() - index - 1 < count) return std::nullopt;
    return std::vector<std::string>(it + 1, it + 1 + static_cast<std::ptrdiff_t>(count));
}

bool present(const std::vector<std::string>& arguments, const std::string& option) {
    return std::find(arguments.begin(), arguments.end(), option) != arguments.end();
}

}  // namespace

std::optional<double> parseWholeNumber(const std::string& text) {
    if (text.empty()) return std::nullopt;
    double value = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    const auto [stop, error] = std::from_chars(begin, end, value);
    if (error != std::errc() || stop != end) return std::nullopt;
    return value;
}

std::optional<LaunchMode> launchModeFor(const std::vector<std::string>& arguments) {
    // In the order of the table.
    if (auto values = valuesAfter(arguments, "--auto-record", 1)) {
        if (const auto seconds = parseWholeNumber((*values)[0])) {
            AutoRecordRequest request{*seconds, "display"};
            if (auto target = valuesAfter(arguments, "--target", 1)) request.target = (*target)[0];
            return request;
        }
    }
    if (auto values = valuesAfter(arguments, "--export", 2)) {
        return ExportModeRequest{(*values)[0], (*values)[1]};
    }
    if (auto values = valuesAfter(arguments, "--ai-zooms", 1)) return AIZoomsModeRequest{(*values)[0]};
    if (present(arguments, "--check-ai")) return AICheckModeRequest{};
    if (auto values = valuesAfter(arguments, "--ai-chapters", 1)) return AIChaptersModeRequest{(*values)[0]};
    if (auto values = valuesAfter(arguments, "--render-ui", 1)) return RenderUIModeRequest{(*values)[0]};
    if (present(arguments, "--check-mic")) return MicCheckModeRequest{};
    if (present(arguments, "--check-device")) return DeviceCheckModeRequest{};
    if (present(arguments, "--check-camera")) return CameraCheckModeRequest{};
    if (auto values = valuesAfter(arguments, "--check-own-capture", 1)) return OwnCaptureCheckModeRequest{(*values)[0]};
    if (present(arguments, "--show-picker")) return ShowPickerModeRequest{};
    if (present(arguments, "--demo")) return DemoModeRequest{};
    if (auto values = valuesAfter(arguments, "--open", 1)) return OpenModeRequest{(*values)[0]};
    return std::nullopt;
}

std::string launchModeOption(const LaunchMode& mode) {
    static const char* const options[] = {"--auto-record", "--export",       "--ai-zooms",     "--check-ai",
                                          "--ai-chapters", "--render-ui",    "--check-mic",    "--check-device",
                                          "--check-camera", "--check-own-capture", "--show-picker", "--demo",
                                          "--open"};
    static_assert(std::size(options) == std::variant_size_v<LaunchMode>);
    return options[mode.index()];
}

}  // namespace qm
