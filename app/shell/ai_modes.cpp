#include "app/shell/ai_modes.hpp"

#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>

#include "ai/ai_planners.hpp"
#include "app/shell/app_services.hpp"
#include "app/shell/console_line.hpp"
#include "core/editing/ai_zoom_plan.hpp"
#include "core/model/uuid.hpp"
#include "core/package/project_package.hpp"
#include "core/package/staging_folder.hpp"
#include "core/story/chapter_plan.hpp"
#include "export/termination_signals.hpp"
#include "generated/sample_project.hpp"
#include "core/package/recording_assets.hpp"

namespace qm {

namespace {

struct Opened {
    std::shared_ptr<const RecordingAssets> assets;
    Project project;
};

Opened open(const std::filesystem::path& package) {
    const ProjectPackage projectPackage(package);
    auto assets = std::make_shared<const RecordingAssets>(projectPackage);
    return {assets, projectPackage.loadProject()};
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void error(const AILinePrinter& print, const std::exception& e) { print("AI_ERROR ", e.what()); }

// The sample package the AI check is working with, for a run that is stopped halfway.
std::mutex checkPackageMutex;
std::optional<std::filesystem::path> checkPackage;

void useCheckPackage(const std::optional<std::filesystem::path>& package) {
    std::lock_guard lock(checkPackageMutex);
    checkPackage = package;
}

// Text from the service or the package never spans lines of its own.
AILinePrinter oneLine(const AILinePrinter& print) {
    return [print](std::string_view tag, std::string_view text) { print(tag, consoleText(text)); };
}

}  // namespace

bool runAIZoomsMode(const std::filesystem::path& package, const AIServiceEnvironment& environment,
                    const AILinePrinter& printer) {
    const AILinePrinter print = oneLine(printer);
    try {
        const Opened opened = open(package);
        AIServiceClient client(environment);
        const AIZoomPlanner planner{opened.project, opened.assets,
                                    [&](const std::string& message) { print("AI_STATUS ", message); }};
        const auto [plan, model] = planner.plan(client);
        print("AI_MODEL ", model);
        print("AI_SUMMARY ", plan.summary.value_or(""));
        const auto segments = AIZoomSanitizer::segments(plan, opened.assets->manifest().duration,
                                                        opened.assets->cursorLog().clicks);
        for (const ZoomSegment& s : segments) {
            print("AI_ZOOM ", consoleNumber(s.start, 2) + "-" + consoleNumber(s.end, 2) + " " +
                                  consoleNumber(s.level, 1) + "x " +
                                  (s.mode == ZoomMode::manual ? "manual" : "auto") + " focus(" +
                                  consoleNumber(s.focus.x, 2) + "," + consoleNumber(s.focus.y, 2) + ") " +
                                  s.note.value_or(""));
        }
        return true;
    } catch (const std::exception& e) {
        error(print, e);
        return false;
    }
}

bool runAIChaptersMode(const std::filesystem::path& package, const AIServiceEnvironment& environment,
                       const AILinePrinter& printer) {
    const AILinePrinter print = oneLine(printer);
    try {
        const Opened opened = open(package);
        AIServiceClient client(environment);
        const AIChapterPlanner planner{opened.project, opened.assets, opened.assets->package().loadElements(),
                                       [&](const std::string& message) { print("AI_STATUS ", message); }};
        const AIChapterPlan plan = planner.plan(client);
        const PublishingInfo publishing = ChapterSanitizer::publishing(plan, opened.project);
        print("AI_TITLE ", publishing.title);
        print("AI_SUMMARY ", publishing.summary);
        print("AI_THUMBNAIL ", publishing.thumbnailTime ? consoleNumber(*publishing.thumbnailTime, 2) : "none");
        for (const Chapter& chapter : ChapterSanitizer::chapters(plan, opened.project))
            print("AI_CHAPTER ", consoleNumber(chapter.start, 2) + " " + chapter.title);
        return true;
    } catch (const std::exception& e) {
        error(print, e);
        return false;
    }
}

bool runAICheckMode(const AIServiceEnvironment& environment, const AILinePrinter& printer) {
    const AILinePrinter print = oneLine(printer);
    const std::filesystem::path package =
        std::filesystem::temp_directory_path() / ("AI Check " + Uuid::random().toString() + ".qmproj");
    bool succeeded = false;
    useCheckPackage(package);
    try {
        DemoProjectFactory::Options options;
        options.duration = 14.0;
        options.width = 1600;
        options.height = 1000;
        options.fps = 30;
        options.includeCamera = options.includeMic = options.includeSystemAudio = options.includeKeystrokes = true;
        DemoProjectFactory::create(package, options);
        const Opened opened = open(package);
        AIServiceClient client(environment);

        auto start = std::chrono::steady_clock::now();
        const AIZoomPlanner zooms{opened.project, opened.assets, {}};
        const auto [zoomPlan, model] = zooms.plan(client);
        print("AI_ZOOMS ", "model=" + model + " zooms=" + std::to_string(zoomPlan.zooms.size()) +
                               " seconds=" + consoleNumber(secondsSince(start), 1));

        start = std::chrono::steady_clock::now();
        const AIChapterPlanner chapters{opened.project, opened.assets, opened.assets->package().loadElements(), {}};
        const AIChapterPlan chapterPlan = chapters.plan(client);
        print("AI_CHAPTERS ", "chapters=" + std::to_string(chapterPlan.chapters.size()) +
                                  " seconds=" + consoleNumber(secondsSince(start), 1) + " title=" + chapterPlan.title);
        succeeded = true;
    } catch (const std::exception& e) {
        error(print, e);
    }
    std::error_code ignored;
    std::filesystem::remove_all(package, ignored);
    useCheckPackage(std::nullopt);
    return succeeded;
}

bool isAILaunchMode(const LaunchMode& mode) {
    return std::holds_alternative<AIZoomsModeRequest>(mode) || std::holds_alternative<AIChaptersModeRequest>(mode) ||
           std::holds_alternative<AICheckModeRequest>(mode);
}

std::optional<int> runAILaunchMode(const LaunchMode& mode) {
    if (!isAILaunchMode(mode)) return std::nullopt;
    // A termination signal ends the run at once (a request to the service cannot be cut short):
    // one error line, status 1, and the check's sample package removed.
    TerminationSignals termination([](int signal) {
        StagingFolder::removeEveryLiveFolder();
        {
            std::lock_guard lock(checkPackageMutex);
            std::error_code ignored;
            if (checkPackage) std::filesystem::remove_all(*checkPackage, ignored);
        }
        std::printf("AI_ERROR The AI request was stopped by %s.\n", TerminationSignals::name(signal));
        std::fflush(stdout);
        std::_Exit(1);
    });
    // The modes escape what they print themselves (oneLine above).
    const AILinePrinter print = [](std::string_view tag, std::string_view text) {
        const std::string line = std::string(tag) + std::string(text) + "\n";
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fflush(stdout);
    };
    bool succeeded = false;
    if (const auto* zooms = std::get_if<AIZoomsModeRequest>(&mode)) {
        succeeded = runAIZoomsMode(zooms->package, AppServices::run().aiEnvironment(), print);
    } else if (const auto* chapters = std::get_if<AIChaptersModeRequest>(&mode)) {
        succeeded = runAIChaptersMode(chapters->package, AppServices::run().aiEnvironment(), print);
    } else if (std::holds_alternative<AICheckModeRequest>(mode)) {
        succeeded = runAICheckMode(AppServices::run().aiEnvironment(), print);
    } else {
        return std::nullopt;
    }
    std::fflush(stdout);
    return succeeded ? 0 : 1;
}

}  // namespace qm
