#include "export/export_engine.hpp"

#include <malloc.h>

#include "core/model/log.hpp"
#include "core/motion/canvas.hpp"
#include "export/composition_builder.hpp"
#include "export/export_checks.hpp"
#include "export/export_staging.hpp"
#include "platform/gpu/gpu_device.hpp"
#include "core/motion/motion_engine.hpp"
#include "render/gpu_context.hpp"
#include "render/scene_builder.hpp"
#include "platform/media/sequential_frame_reader.hpp"

namespace qm {

ExportEngine::ExportEngine(Project project, std::shared_ptr<const RecordingAssets> assets, ExportSettings settings,
                           AudioDerivatives derivatives, std::vector<TimeRange> cameraHiddenRanges,
                           std::vector<FaceSample> faceTrack)
    : project_(std::move(project)),
      assets_(std::move(assets)),
      settings_(std::move(settings)),
      derivatives_(std::move(derivatives)),
      cameraHiddenRanges_(std::move(cameraHiddenRanges)),
      faceTrack_(std::move(faceTrack)) {}

ExportEngine::~ExportEngine() = default;

ExportPlan ExportEngine::plan(const Project& project, const RecordingAssets& assets, const ExportSettings& settings) {
    return planExport(project.look, project.outputDuration(), assets.manifest().source.pixelSize, settings);
}

void ExportEngine::cancel() { cancelled_.store(true); }

bool ExportEngine::isCancelled() const { return cancelled_.load(); }

const char* ExportEngine::speedPreset(ExportQuality quality) {
    switch (quality) {
        case ExportQuality::low:
        case ExportQuality::medium:
        case ExportQuality::high:
            return "veryfast";
        case ExportQuality::maximum:
            return "medium";
    }
    return "veryfast";
}

void ExportEngine::run(const std::filesystem::path& target, const ProgressCallback& progress) {
    checkExportTarget(target, assets_->package().url);
    // Movies larger than the GPU's textures are refused here when the GPU is open already, and
    // otherwise when the export opens it (see prepareRender).
    const gpu::Device* gpu = gpu::Device::opened();
    checkRecordingTracks(*assets_, !project_.look.camera.hidden, settings_.includeAudio,
                         gpu ? gpu->maxTextureSize() : 0);
    fitToRecordedMedia(project_, *assets_);
    notes_ = unreadablePictures(project_, assets_->package().url);
    for (const std::string& note : notes_) logWarning("export", note);
    // The pictures an export hands round are freed into the allocator's pools of the threads
    // that made them, where hundreds of megabytes would stay resident for the rest of the
    // session: they go back to the system when the export ends, however it ends.
    struct FreedMemoryReturned {
        ~FreedMemoryReturned() { malloc_trim(0); }
    } freedMemoryReturned;
    // Both paths write inside a hidden staging folder beside the target, locked while this
    // export lives, and the finished file is renamed over the target; every failure and a
    // cancel remove the folder and leave the target alone. Folders of exports that were
    // killed are removed first.
    runStaged(target, [&](const std::filesystem::path& file) {
        if (settings_.format == ExportFormat::gif) {
            runGIF(file, progress);
        } else {
            runVideo(file, progress);
        }
    });
}

std::shared_ptr<const MotionTrack> ExportEngine::motionFor(const MotionInput& input,
                                                          const std::function<bool()>& isCancelled) {
    // The motion of a long recording takes a while to build: a cancel stops it there too.
    auto motion = MotionEngine::build(input, isCancelled);
    if (motion) return motion;
    if (isCancelled()) throw ExportError::cancelled();
    throw ExportError::writerFailed("Could not prepare the project.");
}

ExportEngine::Prepared ExportEngine::prepareRender() const {
    Prepared prepared{ExportEngine::plan(project_, *assets_, settings_), nullptr,
                      GpuOnDemand([this](const GpuContext& context) {
                          checkRecordingSizes(*assets_, !project_.look.camera.hidden, context.device().maxTextureSize());
                      }),
                      nullptr, nullptr, std::nullopt};
    const double cropAspect = assets_->cropAspect(project_.look.crop);
    const FrameFit fit = LayoutSolver::frameFit(project_.look, cropAspect);
    auto motion = motionFor(MotionInput{project_, assets_->cursorLog(), fit}, [this] { return isCancelled(); });
    prepared.scene = SceneBuilder::makeScene(project_, assets_, std::move(motion), cameraHiddenRanges_, faceTrack_);
    openReaders(prepared);
    return prepared;
}

void ExportEngine::openReaders(Prepared& prepared) const {
    const auto& tracks = assets_->manifest().tracks;
    // Decoding is a small part of an export's work: one thread a movie keeps ahead of the
    // compositor, where the decoder's default (a thread per core and one more) holds
    // pictures of its own in each of them (bench/export shows the memory it costs).
    constexpr int decoderThreads = 1;
    auto& camera = prepared.cameraReader;
    if (auto url = assets_->urlForVideo(tracks.screen))
        prepared.screenReader = std::make_unique<SequentialFrameReader>(*url, decoderThreads);
    if (!project_.look.camera.hidden) {
        if (auto url = assets_->urlForVideo(tracks.camera))
            camera = std::make_unique<SequentialFrameReader>(*url, decoderThreads);
    }
    if (!camera) return;
    if (auto laid = CompositionBuilder::buildCamera(project_, assets_->package(), assets_->manifest()))
        prepared.cameraFrames.emplace(laid->composition.tracks.front());
    else
        camera.reset();
}

}  // namespace qm
