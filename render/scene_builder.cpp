#include "render/scene_builder.hpp"

#include "core/motion/canvas.hpp"
#include "core/motion/motion_engine.hpp"
#include "core/package/asset_paths.hpp"
#include "core/motion/timeline_mapper.hpp"

namespace qm::SceneBuilder {

std::shared_ptr<const RenderScene> build(const Project& project, std::shared_ptr<const RecordingAssets> assets,
                                         const std::shared_ptr<const RenderScene>& previous,
                                         std::vector<TimeRange> cameraHiddenRanges,
                                         std::vector<FaceSample> faceTrack,
                                         const std::function<bool()>& isCancelled) {
    const double cropAspect = cropAspectOf(project.look.crop, assets->manifest().source.pixelSize);
    const FrameFit fit = LayoutSolver::frameFit(project.look, cropAspect);
    const MotionKey key(project, fit);
    std::shared_ptr<const MotionTrack> motion;
    if (previous && previous->motion && previous->motion->key() && *previous->motion->key() == key) {
        motion = previous->motion;
    } else {
        motion = MotionEngine::build(MotionInput{project, assets->cursorLog(), fit}, isCancelled);
        if (!motion) return nullptr;
    }
    return makeScene(project, std::move(assets), std::move(motion), std::move(cameraHiddenRanges),
                     std::move(faceTrack));
}

std::shared_ptr<const RenderScene> makeScene(const Project& project, std::shared_ptr<const RecordingAssets> assets,
                                             std::shared_ptr<const MotionTrack> motion,
                                             std::vector<TimeRange> cameraHiddenRanges,
                                             std::vector<FaceSample> faceTrack) {
    auto scene = std::make_shared<RenderScene>();
    // Files the project names inside its package are drawn from their absolute paths.
    scene->project = withPackagePaths(project, assets->package().url);
    scene->assets = std::move(assets);
    scene->motion = std::move(motion);
    scene->cameraHiddenRanges = std::move(cameraHiddenRanges);
    scene->faceTrack = std::move(faceTrack);
    scene->mapper = TimelineMapper(project.clips);
    scene->layoutTimeline = LayoutTimeline(project);
    if (project.keystrokes.enabled) {
        for (DisplayedKeystroke& shown :
             KeystrokeFilter::displayable(scene->assets->keyEvents(), project.keystrokes, scene->mapper)) {
            if (!shown.isDisabled) scene->keystrokes.push_back(std::move(shown));
        }
    }
    if (project.captions.enabled) {
        scene->captions = CaptionGrouper::lines(project.transcript, project.captions, scene->mapper);
    }
    scene->cropAspect = cropAspectOf(project.look.crop, scene->assets->manifest().source.pixelSize);
    for (const MaskSegment& mask : project.masks) {
        if (!mask.isEnabled) continue;
        if (auto span = scene->mapper.outputSpanForSource(mask.range())) scene->masks.push_back({*span, mask});
    }
    for (const CalloutSegment& callout : project.callouts) {
        if (!callout.isEnabled) continue;
        if (auto span = scene->mapper.outputSpanForSource(callout.range())) scene->callouts.push_back({*span, callout});
    }
    return scene;
}

}  // namespace qm::SceneBuilder
