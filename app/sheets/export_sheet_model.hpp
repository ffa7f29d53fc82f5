#pragma once
// The export sheet's logic that needs no window: the option lists and labels of its settings
// grid, the plan lines shown under it, where a clipboard export is written, and where the
// description text beside a published video goes.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/export/export_plan.hpp"
#include "core/export/export_progress.hpp"
#include "core/model/export_settings.hpp"
#include "core/model/project.hpp"

namespace qm {

class RecordingAssets;

struct PlanLine {
    enum class Kind { summary, warning, note, hint };
    Kind kind = Kind::summary;
    std::string text;
    friend bool operator==(const PlanLine&, const PlanLine&) = default;
};

struct ExportSheetModel {
    static constexpr std::int64_t fpsOptions[] = {24, 30, 60};
    static constexpr std::int64_t gifLongSideOptions[] = {320, 480, 640, 800, 1080};
    static constexpr std::int64_t gifFPSOptions[] = {5, 10, 15, 24, 30};

    // "720p" … "4K", "Source"; "Low" … "Maximum"; "H.264", "HEVC".
    static std::string resolutionLabel(ExportResolution resolution);
    static std::string qualityLabel(ExportQuality quality);

    // The plan for the project as the settings' destination prepares it.
    static ExportPlan plan(const Project& project, const RecordingAssets& assets, const ExportSettings& settings);
    // The lines under the settings: the size, estimate and duration, then the advice that
    // applies. `project` is the document's own project (its duration is the one shown).
    static std::vector<PlanLine> planLines(const Project& project, const ExportPlan& plan, const Size2& recordingSize,
                                           const ExportSettings& settings);
    // "Write 3 chapters into the video".
    static std::string chaptersLabel(std::size_t chapters);

    // The percentage and the "0:12 remaining · 48 fps" text of a progress report.
    static std::string progressPercent(const ExportProgress& progress);
    static std::string progressDetail(const ExportProgress& progress);

    // The file-style byte count: "512 bytes", "48 KB", "1.4 MB", "2.35 GB" (powers of 1000).
    static std::string byteCount(std::int64_t bytes);

    // The name of the exported file: the project's name made into one safe file-name
    // component, a full stop and "mp4" or "gif".
    static std::string exportFileName(const std::string& projectName, ExportFormat format);
    // The folder of clipboard exports: "Clipboard" in the program's cache folder.
    static std::filesystem::path clipboardFolder();
    // Empties and re-creates `folder` (errors ignored) and returns the target inside it.
    static std::filesystem::path prepareClipboardTarget(const std::filesystem::path& folder,
                                                        const std::string& projectName, ExportFormat format);

    // Where the description of a video written to `target` goes: the same folder and base name
    // with "txt". An existing text file is replaced only when it belongs to the video that this
    // export replaced (`targetExisted`); otherwise the next free name ("Talk 2.txt") is taken.
    static std::filesystem::path descriptionPath(const std::filesystem::path& target, bool targetExisted);
};

}  // namespace qm
