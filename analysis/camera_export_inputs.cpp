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

PersonMaskGate::PersonMaskGate(Segment segment, int probe) : segment_(std::move(segment)), probe_(probe) {}

std::shared_ptr<const PixelBuffer> PersonMaskGate::maskFor(const std::shared_ptr<const PixelBuffer>& frame) {
    return frame ? maskFor(*frame) : nullptr;
}

std::shared_ptr<const PixelBuffer> PersonMaskGate::maskFor(const PixelBuffer& frame) {
    if (gaveUp_) return nullptr;
    auto mask = segment_(frame);
    if (mask) found_ = true;
    if (!found_ && (++looked_ >= probe_ || shown_ >= probe_)) gaveUp_ = true;
    return mask;
}

PersonMaskProvider PersonMaskGate::provider(std::shared_ptr<PersonMaskGate> masks) {
    if (!masks) return {};
    return [masks](const std::shared_ptr<const PixelBuffer>& frame) { return masks->maskFor(frame); };
}

std::shared_ptr<PersonMaskGate> personMasksForExport(const Project& project) {
    if (!project.look.camera.cutout) return nullptr;
    auto segmenter = std::make_shared<PersonSegmenter>(true);
    return std::make_shared<PersonMaskGate>([segmenter](const PixelBuffer& frame) { return segmenter->maskForFrame(frame); });
}

}  // namespace qm
