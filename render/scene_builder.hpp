#pragma once
// Builds the render scene of a project. Its one costly step, the motion track, is taken
// over from the previous scene whenever the motion-relevant fields did not change.
#include <functional>
#include <memory>
#include <vector>

#include "render/render_scene.hpp"

namespace qm::SceneBuilder {

// A new scene, or null when `isCancelled` answered true while a new motion track was being
// built (it is consulted only then).
std::shared_ptr<const RenderScene> build(const Project& project, std::shared_ptr<const RecordingAssets> assets,
                                         const std::shared_ptr<const RenderScene>& previous,
                                         std::vector<TimeRange> cameraHiddenRanges,
                                         std::vector<FaceSample> faceTrack,
                                         const std::function<bool()>& isCancelled = {});

// Fills a scene around a ready motion track. Never fails.
std::shared_ptr<const RenderScene> makeScene(const Project& project, std::shared_ptr<const RecordingAssets> assets,
                                             std::shared_ptr<const MotionTrack> motion,
                                             std::vector<TimeRange> cameraHiddenRanges,
                                             std::vector<FaceSample> faceTrack);

}  // namespace qm::SceneBuilder
