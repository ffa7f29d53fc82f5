#include "app/sheets/export_sheet_model.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "core/story/destinations.hpp"
#include "editor/editor_document.hpp"
#include "export/export_engine.hpp"
#include "core/package/recording_assets.hpp"
#include "core/settings/settings_paths.hpp"

namespace qm {

namespace fs = std::filesystem;

std::string ExportSheetModel::resolutionLabel(ExportResolution resolution) {
    switch (resolution) {
    case ExportResolution::p720: return "720p";
    case ExportResolution::p1080: return "1080p";
    case ExportResolution::p1440: return "1440p";
    case ExportResolution::p2160: return "4K";
    case ExportResolution::source: return "Source";
    }
    return "";
}

std::string ExportSheetModel::qualityLabel(ExportQuality quality) {
    switch (quality) {
    case ExportQuality::low: return "Low";
    case ExportQuality::medium: return "Medium";
    case ExportQuality::high: return "High";
    case ExportQuality::maximum: return "Maximum";
    }
    return "";
}

ExportPlan ExportSheetModel::plan(const Project& project, const RecordingAssets& assets, const ExportSettings& settings) {
    return ExportEngine::plan(prepare(settings.destination, project), assets, settings);
}

std::vector<PlanLine> ExportSheetModel::planLines(const Project& project, const ExportPlan& plan,
                                                  const Size2& recordingSize, const ExportSettings& settings) {
    std::vector<PlanLine> lines;
    const double duration = project.outputDuration();
    char size[96];
    std::snprintf(size, sizeof size, "%lld \u00D7 %lld \u00B7 about ", static_cast<long long>(plan.canvas.width),
                  static_cast<long long>(plan.canvas.height));
    lines.push_back({PlanLine::Kind::summary,
                     size + byteCount(plan.estimatedBytes) + " \u00B7 " + formatTime(duration)});
    if (plan.forcedHEVC)
        lines.push_back({PlanLine::Kind::warning, "H.264 can't encode this size, so HEVC is used."});
    if (settings.format == ExportFormat::gif && duration > 60)
        lines.push_back({PlanLine::Kind::warning,
                         "GIFs over a minute get very large and slow to make. MP4 is a better fit."});
    if (settings.format == ExportFormat::mp4) {
        if (auto target = shortSide(settings.resolution)) {
            const double smaller = std::min(recordingSize.width, recordingSize.height);
            if (static_cast<double>(*target) > 1.5 * smaller)
                lines.push_back({PlanLine::Kind::note, "Upscaled beyond the recording's resolution."});
        }
    }
    lines.push_back({PlanLine::Kind::hint, "Quality doesn't change export time. Size and frame rate do."});
    return lines;
}

std::string ExportSheetModel::chaptersLabel(std::size_t chapters) {
    return "Write " + std::to_string(chapters) + " chapters into the video";
}

std::string ExportSheetModel::progressPercent(const ExportProgress& p) {
    const double f = std::isfinite(p.fraction) ? p.fraction : 0;
    return std::to_string(static_cast<long long>(f * 100)) + "%";
}

std::string ExportSheetModel::progressDetail(const ExportProgress& p) {
    // Until the first frame is written there is no speed to estimate from.
    if (p.framesDone <= 0) return "Estimating\u2026";
    const double fps = std::isfinite(p.framesPerSecond) ? p.framesPerSecond : 0;
    return formatTime(p.secondsRemaining) + " remaining \u00B7 " + std::to_string(static_cast<long long>(fps)) + " fps";
}

std::string ExportSheetModel::byteCount(std::int64_t bytes) {
    if (bytes <= 0) return "Zero KB";
    if (bytes == 1) return "1 byte";
    if (bytes < 1000) return std::to_string(bytes) + " bytes";
    char text[64];
    const double b = static_cast<double>(bytes);
    if (b < 1e6) {
        std::snprintf(text, sizeof text, "%.0f KB", b / 1e3);
    } else if (b < 1e9) {
        std::snprintf(text, sizeof text, "%.1f MB", b / 1e6);
    } else {
        std::snprintf(text, sizeof text, "%.2f GB", b / 1e9);
    }
    return text;
}

std::string ExportSheetModel::exportFileName(const std::string& projectName, ExportFormat format) {
    // One component: no folder separators, no control characters, no leading dots (which
    // would hide the file or climb out of the folder), at most 200 bytes of whole characters.
    std::string name;
    for (unsigned char c : projectName) {
        if (c == '/' || c == '\\') name += '-';
        else if (c >= 0x20 && c != 0x7f) name += static_cast<char>(c);
    }
    const auto first = name.find_first_not_of(" .");
    name = first == std::string::npos ? std::string() : name.substr(first);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (name.size() > 200) {
        std::size_t cut = 200;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
        name.resize(cut);
    }
    if (name.empty()) name = "Untitled";
    return name + (format == ExportFormat::gif ? ".gif" : ".mp4");
}

fs::path ExportSheetModel::clipboardFolder() { return SettingsPaths::fromEnvironment().cacheFolder() / "Clipboard"; }

fs::path ExportSheetModel::prepareClipboardTarget(const fs::path& folder, const std::string& projectName,
                                                  ExportFormat format) {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    fs::create_directories(folder, ignored);
    return folder / exportFileName(projectName, format);
}

fs::path ExportSheetModel::descriptionPath(const fs::path& target, bool targetExisted) {
    fs::path text = target;
    text.replace_extension("txt");
    std::error_code error;
    if (!fs::exists(fs::symlink_status(text, error)) || (targetExisted && fs::is_regular_file(text, error))) return text;
    const std::string stem = target.stem().string();
    for (int n = 2;; ++n) {
        fs::path candidate = target.parent_path() / (stem + " " + std::to_string(n) + ".txt");
        if (!fs::exists(fs::symlink_status(candidate, error))) return candidate;
    }
}

}  // namespace qm
