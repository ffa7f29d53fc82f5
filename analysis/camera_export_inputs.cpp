#include "analysis/camera_export_inputs.hpp"

#include "analysis/face_track.hpp"
#include "analysis/person_segmenter.hpp"

namespace qm {

std::vector<FaceSample> faceTrackForExport(const RecordingAssets& assets, const Project& project) {
    if (!project.look.camera.faceTracking || !assets.hasCamera()) return {};
    const auto camera = assets.urlForVideo(assets.manifest().tracks.camera);
    if (!camera) return {};
    try {
        return FaceTrackBuilder::build(*camera, assets.package().derivedURL() / "faces.json", {});
    } catch (const std::exception&) {
        return {};  // the bubble then keeps its centred crop
    }
}

PersonMaskProvider personMasksForExport(const Project& project) {
    if (!project.look.camera.cutout) return {};
    auto segmenter = std::make_shared<PersonSegmenter>(true);
    return [segmenter](const std::shared_ptr<const PixelBuffer>& frame) -> std::shared_ptr<const PixelBuffer> {
        if (!frame) return nullptr;
        return segmenter->maskForFrame(*frame);
    };
}

}  // namespace qm
