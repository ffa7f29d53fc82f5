#pragma once
// A preview that draws stills on demand: it keeps the project it was handed, builds the
// render scene for it when a still is asked for (reusing the motion of the previous scene)
// and renders the frame through the export's compositor on the shared GPU context. It
// plays nothing; the playhead is set by its owner.
#include <memory>

#include "editor/editor_services.hpp"
#include "core/package/recording_assets.hpp"

namespace qm {

struct RenderScene;

class StillPreview : public DocumentPreview {
public:
    explicit StillPreview(std::shared_ptr<const RecordingAssets> assets);
    ~StillPreview() override;

    void setProject(const Project& project, const AudioDerivatives& derivatives,
                    const std::vector<TimeRange>& cameraHiddenRanges, const std::vector<FaceSample>& faceTrack,
                    bool deferComposition) override;
    double currentTime() const override { return currentTime_; }
    void setCurrentTime(double t) { currentTime_ = t; }
    std::optional<QImage> snapshot(std::optional<double> time, std::optional<int> width) override;

private:
    std::shared_ptr<const RecordingAssets> assets_;
    std::optional<Project> project_;
    std::vector<TimeRange> hidden_;
    std::vector<FaceSample> faces_;
    std::shared_ptr<const RenderScene> scene_;
    bool sceneStale_ = true;
    double currentTime_ = 0;
};

}  // namespace qm
