#include "ai/ai_planners.hpp"

#include "ai/frame_images.hpp"
#include "core/ai/ai_prompts.hpp"
#include "core/editing/ai_zoom_plan.hpp"
#include "core/motion/timeline_mapper.hpp"

namespace qm {

namespace {

void report(const AIProgress& progress, const char* text) {
    if (progress) progress(text);
}

std::vector<AIFrame> fitted(std::vector<AIFrame> frames) {
    return AIRequest::fitFramesToBudget(std::move(frames), AIRequest::uploadBudget, reencodeJpeg);
}

}  // namespace

std::vector<AIFrame> AIZoomPlanner::sampleFrames() const {
    const auto video = assets->urlForVideo(assets->manifest().tracks.screen);
    if (!video) return {};
    const auto times = AIZoomPrompt::sampleTimes(TimelineMapper(project.clips), assets->cursorLog().clicks);
    return grabFrames(*video, times, AIZoomPrompt::largestImage, AIZoomPrompt::jpegQuality);
}

std::string AIZoomPlanner::prompt(std::size_t frameCount) const {
    return AIZoomPrompt::prompt({project, assets->manifest(), assets->cursorLog(), assets->keyEvents()}, frameCount);
}

std::pair<AIZoomPlan, std::string> AIZoomPlanner::plan(AIServiceClient& client) const {
    report(progress, "Looking at your recording\u2026");
    const std::vector<AIFrame> frames = fitted(sampleFrames());
    const OrderedJson request = AIRequest::makeRequest(prompt(frames.size()), frames, AIZoomPrompt::temperature,
                                                       AIZoomPrompt::responseSchema());
    report(progress, "Finding the best moments\u2026");
    const auto result = client.runAIJob(false, request);
    return {AIRequest::decodeAnswer<AIZoomPlan>(result.text), result.model};
}

std::vector<AIFrame> AIChapterPlanner::sampleFrames() const {
    const auto video = assets->urlForVideo(assets->manifest().tracks.screen);
    if (!video) return {};
    return grabFrames(*video, AIChapterPrompt::sampleTimes(TimelineMapper(project.clips)), AIChapterPrompt::largestImage,
                      AIChapterPrompt::jpegQuality);
}

std::string AIChapterPlanner::prompt(std::size_t frameCount) const {
    return AIChapterPrompt::prompt({project, assets->manifest(), assets->cursorLog(), assets->keyEvents()}, elements,
                                   frameCount);
}

AIChapterPlan AIChapterPlanner::plan(AIServiceClient& client) const {
    report(progress, "Watching your recording\u2026");
    const std::vector<AIFrame> frames = fitted(sampleFrames());
    const OrderedJson request = AIRequest::makeRequest(prompt(frames.size()), frames, AIChapterPrompt::temperature,
                                                       AIChapterPrompt::responseSchema());
    report(progress, "Writing chapters\u2026");
    return AIRequest::decodeAnswer<AIChapterPlan>(client.runAIJob(true, request).text);
}

}  // namespace qm
