#include "editor/still_preview.hpp"

#include <cmath>

#include "core/motion/canvas.hpp"
#include "render/compositor.hpp"
#include "render/gpu_context.hpp"
#include "render/scene_builder.hpp"
#include "platform/media/sequential_frame_reader.hpp"

namespace qm {

namespace {

PixelBufferRef movieFrame(const RecordingAssets& assets, const std::optional<RecordingManifest::VideoTrack>& track,
                          double sourceTime) {
    const auto url = assets.urlForVideo(track);
    if (!url) return nullptr;
    try {
        SequentialFrameReader reader(*url);
        if (auto frame = reader.frameAtOrBefore(sourceTime)) return frame->pixels;
    } catch (const std::exception&) {
    }
    return nullptr;
}

}  // namespace

StillPreview::StillPreview(std::shared_ptr<const RecordingAssets> assets) : assets_(std::move(assets)) {}
StillPreview::~StillPreview() = default;

void StillPreview::setProject(const Project& project, const AudioDerivatives&, const std::vector<TimeRange>& hidden,
                              const std::vector<FaceSample>& faces, bool) {
    project_ = project;
    hidden_ = hidden;
    faces_ = faces;
    sceneStale_ = true;
}

std::optional<QImage> StillPreview::snapshot(std::optional<double> time, std::optional<int> width) {
    if (!project_) return std::nullopt;
    GpuContext* context = GpuContext::shared();
    if (context == nullptr) return std::nullopt;
    if (sceneStale_ || !scene_) {
        auto scene = SceneBuilder::build(*project_, assets_, scene_, hidden_, faces_);
        if (!scene) return std::nullopt;
        scene_ = std::move(scene);
        sceneStale_ = false;
    }
    const double t = time.value_or(currentTime_);
    const double ratio = CanvasSpec::ratio(project_->look.aspect, scene_->cropAspect);
    const Size2 canvas = CanvasSpec::sizeWithShortSide(project_->look.aspect, scene_->cropAspect, 1080);
    double w = canvas.width;
    if (width && *width < w) w = *width;
    const int pw = static_cast<int>(evenFloor(w));
    const int ph = static_cast<int>(evenFloor(w / ratio));
    if (pw < 2 || ph < 2) return std::nullopt;
    const double source = scene_->mapper.sourceAtOutput(t).time;
    const auto& tracks = assets_->manifest().tracks;
    Compositor compositor(*context, RenderQuality::quality, assets_->package().url);
    return compositor.renderImage(*scene_, t, pw, ph, movieFrame(*assets_, tracks.screen, source),
                                  movieFrame(*assets_, tracks.camera, source));
}

}  // namespace qm
