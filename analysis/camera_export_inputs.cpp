#include "analysis/camera_export_inputs.hpp"

#include <algorithm>

#include "analysis/face_track.hpp"
#include "analysis/person_segmenter.hpp"
#include "platform/media/sequential_frame_reader.hpp"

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

namespace {

// The lesson: a frame every quarter second of the movie's first ten seconds.
constexpr double lessonSeconds = 10;
constexpr double lessonStep = 0.25;

}  // namespace

std::function<void(const std::function<void(const PixelBuffer&)>&)> cameraMovieLesson(
    std::shared_ptr<const RecordingAssets> assets) {
    if (!assets || !assets->hasCamera()) return {};
    const auto camera = assets->urlForVideo(assets->manifest().tracks.camera);
    if (!camera) return {};
    return [url = *camera](const std::function<void(const PixelBuffer&)>& show) {
        try {
            SequentialFrameReader reader(url);
            const double end = std::min(reader.duration(), lessonSeconds);
            std::shared_ptr<const PixelBuffer> last;
            for (double t = 0; t < end; t += lessonStep) {
                const auto frame = reader.frameAtOrBefore(t);
                if (!frame || !frame->pixels || frame->pixels == last) continue;
                last = frame->pixels;
                show(*frame->pixels);
            }
            reader.cancel();
        } catch (const std::exception&) {
            // A movie that cannot be read teaches nothing; the frames themselves still do.
        }
    };
}

std::shared_ptr<PersonSegmenter> cameraPersonSegmenter(bool accurate, std::shared_ptr<const RecordingAssets> assets) {
    auto segmenter = std::make_shared<PersonSegmenter>(accurate);
    if (auto lesson = cameraMovieLesson(std::move(assets))) segmenter->learnFirst(std::move(lesson));
    return segmenter;
}

std::shared_ptr<PersonMaskGate> personMasksForExport(const Project& project,
                                                     std::shared_ptr<const RecordingAssets> assets) {
    if (!project.look.camera.cutout) return nullptr;
    auto segmenter = cameraPersonSegmenter(true, std::move(assets));
    return std::make_shared<PersonMaskGate>([segmenter](const PixelBuffer& frame) { return segmenter->maskForFrame(frame); });
}

}  // namespace qm
