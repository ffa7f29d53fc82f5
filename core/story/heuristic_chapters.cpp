#include "core/story/heuristic_chapters.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/model/geometry.hpp"
#include "core/model/text_cleaning.hpp"
#include "core/motion/timeline_mapper.hpp"
#include "core/package/cursor_log.hpp"

namespace qm {
namespace {

constexpr double kShortestSplitVideo = 20;  // output seconds
constexpr double kSecondsPerChapter = 45;
constexpr std::int64_t kMinChapters = 2;
constexpr std::int64_t kMaxChapters = 8;
constexpr double kMinSilence = 1.5;
constexpr double kEdgeMargin = 8;
constexpr double kMinDistance = 12;
constexpr std::size_t kTitleWords = 6;
constexpr std::size_t kMaxTitleLength = 48;

struct Candidate {
    double midpoint;
    double length;
};

}  // namespace

std::vector<Chapter> HeuristicChapters::chapters(const Project& project, const std::vector<ClickEvent>& clicks) {
    const TimelineMapper mapper = TimelineMapper(project.clips);
    const double duration = mapper.outputDuration();
    if (mapper.clips().empty() || !(duration >= kShortestSplitVideo))
        return {Chapter{Uuid::random(), mapper.sourceAtOutput(0).time, "Intro"}};

    const std::int64_t count =
        clamp(truncatedInt(std::round(duration / kSecondsPerChapter), kMaxChapters), kMinChapters, kMaxChapters);

    // Clicks and spoken words on the output timeline.
    std::vector<double> events;
    const auto addEvent = [&](double sourceTime) {
        if (const auto t = mapper.outputAtSource(sourceTime); t && std::isfinite(*t)) events.push_back(*t);
    };
    for (const ClickEvent& click : clicks) addEvent(click.t);
    if (project.transcript)
        for (const TranscriptWord& word : project.transcript->words)
            if (!word.isDeleted) addEvent(word.start);
    std::sort(events.begin(), events.end());

    const auto wanted = static_cast<std::size_t>(count - 1);
    std::vector<Candidate> candidates;
    for (std::size_t i = 1; i < events.size(); ++i)
        if (events[i] - events[i - 1] > kMinSilence)
            candidates.push_back({(events[i - 1] + events[i]) / 2, events[i] - events[i - 1]});
    if (candidates.size() < wanted) {
        candidates.clear();
        for (std::int64_t i = 1; i < count; ++i)
            candidates.push_back({static_cast<double>(i) * duration / static_cast<double>(count), 0});
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.length > b.length; });

    std::vector<double> boundaries;
    for (const Candidate& c : candidates) {
        if (boundaries.size() >= wanted) break;
        if (c.midpoint < kEdgeMargin || c.midpoint > duration - kEdgeMargin) continue;
        const bool crowded = std::any_of(boundaries.begin(), boundaries.end(),
                                         [&](double b) { return std::abs(b - c.midpoint) < kMinDistance; });
        if (!crowded) boundaries.push_back(c.midpoint);
    }
    std::sort(boundaries.begin(), boundaries.end());
    boundaries.insert(boundaries.begin(), 0.0);

    std::vector<double> starts;
    for (double o : boundaries) starts.push_back(mapper.sourceAtOutput(o).time);

    std::vector<Chapter> out;
    for (std::size_t k = 0; k < starts.size(); ++k) {
        const double from = starts[k];
        const double to = k + 1 < starts.size() ? starts[k + 1] : project.sourceDuration;
        std::string text;
        std::size_t taken = 0;
        if (project.transcript) {
            for (const TranscriptWord& word : project.transcript->words) {
                if (taken == kTitleWords) break;
                if (word.isDeleted || !(word.start >= from && word.start < to)) continue;
                text += (taken ? " " : "") + word.text;
                ++taken;
            }
        }
        std::string title;
        if (!text.empty())
            title = cleanedTitle(uppercasingFirstCharacter(text), kMaxTitleLength);
        else
            title = k == 0 ? "Intro" : "Part " + std::to_string(k + 1);
        out.push_back(Chapter{Uuid::random(), from, std::move(title)});
    }
    return out;
}

}  // namespace qm
