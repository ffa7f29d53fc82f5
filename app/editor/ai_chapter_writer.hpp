#pragma once
// The editor's chapter writer over the AI chapter planner: one per open recording, so the
// planner sees that recording's video and logs.
#include <memory>
#include <mutex>
#include <string>

#include "ai/ai_service_client.hpp"
#include "editor/media_analyses.hpp"
#include "core/package/recording_assets.hpp"
#include "core/package/element_log.hpp"

namespace qm {

class AIChapterWriter : public ChapterWriter {
public:
    // `environment` is made on the main thread (it reads the settings); the plan runs anywhere.
    // `currentAddress` reads the service address from the settings, on the main thread; none:
    // the built-in address.
    AIChapterWriter(std::shared_ptr<const RecordingAssets> assets, AIServiceEnvironment environment,
                    std::function<std::string()> currentAddress = {});

    int stillFrameCount() const override;
    // Re-reads the service address from the settings, so one set while the project is open is
    // used for the next request.
    bool ready() override;
    std::string recipient() const override;
    AIChapterPlan plan(const Project& project, const std::vector<ElementHit>& elements,
                       const std::function<void(const std::string&)>& progress) override;

private:
    std::shared_ptr<const RecordingAssets> assets_;
    AIServiceEnvironment environment_;
    std::function<std::string()> currentAddress_;
    // The address in use, written on the main thread and read by a request on its worker.
    struct Address {
        std::mutex lock;
        std::string url;
    };
    std::shared_ptr<Address> address_ = std::make_shared<Address>();
};

}  // namespace qm
