#include "app/launch_modes.hpp"

#include <algorithm>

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

}  // namespace

std::optional<LaunchMode> launchModeFor(const std::vector<std::string>& arguments) {
    // In the order of the table; the modes of other features join it as they arrive.
    if (auto values = valuesAfter(arguments, "--export", 2)) {
        return ExportModeRequest{(*values)[0], (*values)[1]};
    }
    if (auto values = valuesAfter(arguments, "--ai-zooms", 1)) return AIZoomsModeRequest{(*values)[0]};
    if (auto values = valuesAfter(arguments, "--ai-chapters", 1)) return AIChaptersModeRequest{(*values)[0]};
    if (valuesAfter(arguments, "--check-ai", 0)) return AICheckModeRequest{};
    return std::nullopt;
}

}  // namespace qm
