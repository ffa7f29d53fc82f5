#include "core/story/chapter_plan.hpp"

#include <algorithm>
#include <cmath>

#include "core/model/text_cleaning.hpp"
#include "core/motion/timeline_mapper.hpp"

namespace qm {
namespace {

constexpr std::size_t kMaxVideoTitle = 90;
constexpr std::size_t kMaxSummary = 900;
constexpr double kStartTolerance = 0.5;  // a first chapter this close to the start stays

double clampedIntoRecording(double t, const Project& project) {
    return std::min(project.sourceDuration, std::max(t, 0.0));
}

}  // namespace

Json JsonCodec<AIChapterPlan::Item>::encode(const AIChapterPlan::Item& item) {
    return JsonWriter().set("start", item.start).set("title", item.title).take();
}

AIChapterPlan::Item JsonCodec<AIChapterPlan::Item>::decode(const Json& json) {
    JsonReader r(json, "A chapter of the plan");
    AIChapterPlan::Item item;
    item.start = r.required<double>("start");
    item.title = r.required<std::string>("title");
    return item;
}

Json JsonCodec<AIChapterPlan>::encode(const AIChapterPlan& plan) {
    return JsonWriter()
        .set("title", plan.title)
        .set("summary", plan.summary)
        .set("chapters", plan.chapters)
        .set("thumbnail_time", plan.thumbnailTime)
        .take();
}

AIChapterPlan JsonCodec<AIChapterPlan>::decode(const Json& json) {
    JsonReader r(json, "The chapter plan");
    AIChapterPlan plan;
    plan.title = r.value<std::string>("title", "");
    plan.summary = r.value<std::string>("summary", "");
    plan.thumbnailTime = r.value<std::optional<double>>("thumbnail_time", std::nullopt);
    plan.chapters = r.value<std::vector<AIChapterPlan::Item>>("chapters", {});
    return plan;
}

std::vector<Chapter> ChapterSanitizer::chapters(const AIChapterPlan& plan, const Project& project) {
    const TimelineMapper mapper = TimelineMapper(project.clips);
    struct Candidate {
        double output;
        Chapter chapter;
    };
    std::vector<Candidate> candidates;
    for (const AIChapterPlan::Item& item : plan.chapters) {
        if (!std::isfinite(item.start)) continue;
        std::string title = cleanedTitle(item.title, maxTitleLength);
        if (title.empty()) continue;
        const double t = clampedIntoRecording(item.start, project);
        std::optional<double> output = mapper.outputAtSource(t);
        if (!output) {
            // In a cut: move forward to the next kept material.
            const auto& clips = mapper.clips();
            const auto next = std::find_if(clips.begin(), clips.end(), [t](const Clip& c) { return c.sourceStart >= t; });
            if (next == clips.end()) continue;
            output = mapper.outputAtSource(next->sourceStart);
            if (!output) continue;
        }
        candidates.push_back({*output, Chapter{Uuid::random(), mapper.sourceAtOutput(*output).time, std::move(title)}});
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.output < b.output; });

    std::vector<Candidate> kept;
    for (Candidate& c : candidates)
        if (kept.empty() || c.output - kept.back().output >= minSpacing) kept.push_back(std::move(c));

    std::vector<Chapter> out;
    for (Candidate& c : kept) out.push_back(std::move(c.chapter));
    if (!kept.empty()) {
        const double first = kept.front().output;
        const double videoStart = mapper.sourceAtOutput(0).time;
        if (first > kStartTolerance && first < minSpacing)
            out.front().start = videoStart;
        else if (first >= minSpacing)
            out.insert(out.begin(), Chapter{Uuid::random(), videoStart, "Intro"});
    }
    return out;
}

PublishingInfo ChapterSanitizer::publishing(const AIChapterPlan& plan, const Project& project) {
    PublishingInfo info;
    info.title = cleanedTitle(plan.title, kMaxVideoTitle);
    info.summary = cleanedTitle(plan.summary, kMaxSummary);
    if (plan.thumbnailTime && std::isfinite(*plan.thumbnailTime)) {
        const double t = clampedIntoRecording(*plan.thumbnailTime, project);
        if (TimelineMapper(project.clips).outputAtSource(t)) info.thumbnailTime = t;
    }
    return info;
}

}  // namespace qm
