#include "app/editor/ai_chapter_writer.hpp"

#include "ai/ai_planners.hpp"
#include "core/ai/ai_prompts.hpp"
#include "core/ai/ai_protocol.hpp"
#include "core/package/element_log.hpp"

namespace qm {

AIChapterWriter::AIChapterWriter(std::shared_ptr<const RecordingAssets> assets, AIServiceEnvironment environment,
                                 std::function<std::string()> currentAddress)
    : assets_(std::move(assets)), environment_(std::move(environment)), currentAddress_(std::move(currentAddress)) {
    if (environment_.baseURL) address_->url = environment_.baseURL();
    environment_.baseURL = [address = address_] {
        std::lock_guard hold(address->lock);
        return address->url;
    };
}

int AIChapterWriter::stillFrameCount() const { return static_cast<int>(AIChapterPrompt::frameCount); }

bool AIChapterWriter::ready() {
    const std::string url = currentAddress_ ? currentAddress_() : std::string(AIProtocol::defaultBaseURL);
    std::lock_guard hold(address_->lock);
    address_->url = url;
    return url != AIProtocol::defaultBaseURL;
}

std::string AIChapterWriter::recipient() const {
    std::lock_guard hold(address_->lock);
    return AIProtocol::recipientText(address_->url);
}

AIChapterPlan AIChapterWriter::plan(const Project& project, const std::vector<ElementHit>& elements,
                                    const std::function<void(const std::string&)>& progress) {
    AIServiceClient client(environment_);
    const AIChapterPlanner planner{project, assets_, elements, progress};
    return planner.plan(client);
}

}  // namespace qm
