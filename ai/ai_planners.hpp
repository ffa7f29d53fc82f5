#pragma once
// The two AI planners. Each samples stills of the screen video, describes the recording in a
// prompt, sends both as one job and decodes the answer. They change nothing: callers apply
// or print the plan. Both run on the caller's thread and call `progress` from it.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ai/ai_service_client.hpp"
#include "core/ai/ai_request.hpp"
#include "core/editing/ai_zoom_plan.hpp"
#include "core/model/project.hpp"
#include "core/package/element_log.hpp"
#include "core/story/chapter_plan.hpp"
#include "core/package/recording_assets.hpp"

namespace qm {

using AIProgress = std::function<void(const std::string&)>;

struct AIZoomPlanner {
    Project project;
    std::shared_ptr<const RecordingAssets> assets;
    AIProgress progress;

    // The plan and the name of the model that answered (empty when the service named none).
    std::pair<AIZoomPlan, std::string> plan(AIServiceClient& client) const;
    std::vector<AIFrame> sampleFrames() const;
    std::string prompt(std::size_t frameCount) const;
};

struct AIChapterPlanner {
    Project project;
    std::shared_ptr<const RecordingAssets> assets;
    std::vector<ElementHit> elements;
    AIProgress progress;

    AIChapterPlan plan(AIServiceClient& client) const;
    std::vector<AIFrame> sampleFrames() const;
    std::string prompt(std::size_t frameCount) const;
};

}  // namespace qm
