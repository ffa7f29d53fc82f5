#include "app/editor/ai_chapter_writer.hpp"

#include "ai/ai_planners.hpp"
#include "core/ai/ai_prompts.hpp"

namespace qm {

AIChapterWriter::AIChapterWriter(std::shared_ptr<const RecordingAssets> assets, AIServiceEnvironment environment)
    : assets_(std::move(assets)), environment_(std::move(environment)) {}

int AIChapterWriter::stillFrameCount() const { return static_cast<int>(AIChapterPrompt::frameCount); }

AIChapterPlan AIChapterWriter::plan(const Project& project, const std::vector<ElementHit>& elements,
                                    const std::function<void(const std::string&)>& progress) {
    AIServiceClient client(environment_);
    const AIChapterPlanner planner{project, assets_, elements, progress};
    return planner.plan(client);
}

}  // namespace qm
