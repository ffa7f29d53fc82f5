#include "editor/preview_engine.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/model/log.hpp"
#include "core/motion/canvas.hpp"
#include "core/motion/motion_track.hpp"
#include "core/motion/timeline_mapper.hpp"
#include "analysis/camera_export_inputs.hpp"
#include "analysis/person_segmenter.hpp"
#include "core/package/file_io.hpp"
#include "editor/preview_camera_masks.hpp"
#include "editor/preview_layout.hpp"
#include "export/composition_builder.hpp"
#include "render/composed_frames.hpp"
#include "render/compositor.hpp"
#include "render/gpu_context.hpp"
#include "render/render_error.hpp"
#include "render/scene_builder.hpp"
#include "platform/media/sequential_frame_reader.hpp"
#include "platform/media/media_error.hpp"
#include "platform/media/media_probe.hpp"

namespace qm {

// ---- ClockPlayer ---------------------------------------------------------------------------

ClockPlayer::ClockPlayer(std::shared_ptr<EditorScheduler> scheduler) : scheduler_(std::move(scheduler)) {}

ClockPlayer::~ClockPlayer() {
    *alive_ = false;
    if (endTimer_) scheduler_->cancel(*endTimer_);
}

void ClockPlayer::replaceItem(double duration) {
    hasItem_ = true;
    duration_ = std::max(duration, 0.0);
    anchorTime_ = 0;
    anchorClock_ = scheduler_->now();
    // The rate stays: playback started while the item was being made goes on with the new one.
    scheduleEnd();
}

double ClockPlayer::currentTime() const {
    if (!hasItem_) return 0;
    const double t = anchorTime_ + (scheduler_->now() - anchorClock_) * rate_;
    return std::clamp(t, 0.0, duration_);
}

void ClockPlayer::seek(double t, std::function<void()> completion) {
    anchorTime_ = std::clamp(t, 0.0, duration_);
    anchorClock_ = scheduler_->now();
    scheduleEnd();
    if (completion) {
        std::weak_ptr<bool> alive = alive_;
        scheduler_->post([alive, completion = std::move(completion)] {
            if (alive.lock()) completion();
        });
    }
}

void ClockPlayer::setRate(double rate) {
    anchorTime_ = currentTime();
    anchorClock_ = scheduler_->now();
    rate_ = std::max(rate, 0.0);
    scheduleEnd();
}

void ClockPlayer::scheduleEnd() {
    if (endTimer_) scheduler_->cancel(*endTimer_);
    endTimer_.reset();
    if (!hasItem_ || rate_ <= 0) return;
    const double remaining = std::max(duration_ - anchorTime_, 0.0) / rate_;
    std::weak_ptr<bool> alive = alive_;
    endTimer_ = scheduler_->after(remaining, [this, alive] {
        if (!alive.lock()) return;
        endTimer_.reset();
        anchorTime_ = duration_;
        anchorClock_ = scheduler_->now();
        rate_ = 0;
        if (onEnd) onEnd();
    });
}

// ---- Frames --------------------------------------------------------------------------------

// The camera laid out clip by clip along the output time, for the clips it was laid out for;
// no track without a camera (or when its movie cannot be read, which the export reports).
struct PreviewCameraLayout {
    std::vector<Clip> clips;
    std::optional<CompositionTrack> track;
};

namespace {

// The layout for `project`: `previous` again when the clips are the same, so the movie is not
// opened again for an edit that keeps them.
std::shared_ptr<const PreviewCameraLayout> cameraLayoutFor(const Project& project, const RecordingAssets& assets,
                                                          std::shared_ptr<const PreviewCameraLayout> previous) {
    if (previous && previous->clips == project.clips) return previous;
    auto layout = std::make_shared<PreviewCameraLayout>();
    layout->clips = project.clips;
    try {
        if (auto camera = CompositionBuilder::buildCamera(project, assets.package(), assets.manifest()))
            layout->track = camera->composition.tracks.front();
    } catch (const std::exception& failure) {
        logError("capture", std::string("The camera couldn't be laid out: ") + failure.what());
    }
    return layout;
}

}  // namespace

// The newest screen frame for a source time and the camera's picture for an output time,
// read forward through the movies.
class PreviewFrameSource {
public:
    explicit PreviewFrameSource(const RecordingAssets& assets) {
        screenURL_ = assets.urlForVideo(assets.manifest().tracks.screen);
    }
    PixelBufferRef screen(double source) { return read(screen_, screenURL_, source); }

    // The camera layout the camera's pictures come from; without a track no camera is drawn.
    void setCamera(const std::shared_ptr<const PreviewCameraLayout>& layout) {
        if (layout == layout_) return;
        layout_ = layout;
        const std::optional<CompositionTrack>& track = layout ? layout->track : std::nullopt;
        if (!track || !cameraFrames_ || track->file != cameraFrames_->track().file) camera_.reset();
        cameraFrames_.reset();
        if (track) cameraFrames_.emplace(*track);
    }
    PixelBufferRef camera(double outputTime) {
        if (!cameraFrames_) return nullptr;
        try {
            if (!camera_) camera_ = std::make_unique<SequentialFrameReader>(cameraFrames_->track().file);
            return cameraFrames_->at(*camera_, outputTime);
        } catch (const std::exception&) {
            camera_.reset();
        }
        return nullptr;
    }

private:
    static PixelBufferRef read(std::unique_ptr<SequentialFrameReader>& reader,
                               const std::optional<std::filesystem::path>& url, double source) {
        if (!url) return nullptr;
        try {
            if (!reader) reader = std::make_unique<SequentialFrameReader>(*url);
            if (auto frame = reader->frameAtOrBefore(source)) return frame->pixels;
        } catch (const std::exception&) {
            reader.reset();
        }
        return nullptr;
    }
    std::optional<std::filesystem::path> screenURL_;
    std::unique_ptr<SequentialFrameReader> screen_, camera_;
    std::shared_ptr<const PreviewCameraLayout> layout_;
    std::optional<ComposedFrames> cameraFrames_;
};

// ---- PreviewEngine -------------------------------------------------------------------------

namespace {

// What keeps the screen recording from showing, in a sentence for the user; none when it reads.
std::optional<std::string> problemOfRecording(const RecordingAssets& assets) {
    const auto& track = assets.manifest().tracks.screen;
    if (!track) return "This project has no screen recording, so the preview stays empty.";
    const auto url = assets.urlForVideo(track);
    if (!url) return "This project's screen recording has a name that is not a file in the package, so the preview "
                     "stays empty.";
    const std::string name = "recording/" + url->filename().string();
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(*url, ec))) {
        return "This project's screen recording (" + name + ") is missing, so the preview stays empty.";
    }
    try {
        requireRegularFile(*url);  // a pipe or a device would block the reader
        if (!probeMedia(*url).video) throw MediaError(MediaErrorCode::noVideoTrack, "no video");
    } catch (const std::exception&) {
        return "This project's screen recording (" + name + ") is not a movie that can be read, so the preview "
               "stays empty.";
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> PreviewEngine::recordingProblem() const { return problemOfRecording(*assets_); }

PreviewEngine::PreviewEngine(std::shared_ptr<const RecordingAssets> assets, PreviewEngineServices services)
    : assets_(std::move(assets)), services_(std::move(services)) {
    player_ = services_.player ? services_.player : std::make_shared<ClockPlayer>(services_.scheduler);
    std::weak_ptr<bool> alive = alive_;
    player_->onEnd = [this, alive] {
        if (alive.lock()) handleEnd();
    };
    quality = services_.performanceMode ? RenderQuality::performance : RenderQuality::quality;
    frames_ = std::make_unique<PreviewFrameSource>(*assets_);
}

PreviewEngine::~PreviewEngine() {
    *alive_ = false;
    player_->onEnd = nullptr;
}

void PreviewEngine::publish(Change change) {
    for (auto& observer : observers_) observer(change);
}

void PreviewEngine::setProject(const Project& project, const AudioDerivatives& derivatives,
                               const std::vector<TimeRange>& cameraHiddenRanges,
                               const std::vector<FaceSample>& faceTrack, bool deferComposition) {
    canvasAspect_ = PreviewLayout::canvasAspect(project, assets_->manifest().source.pixelSize);
    publish(Change::canvasAspect);
    update(project, cameraHiddenRanges, faceTrack);
    CompositionKey key{project.clips, project.audio, project.look.cursor.clickSoundVolume, derivatives};
    if (compositionKey_ && *compositionKey_ == key) return;
    if (deferComposition) return;
    std::optional<std::vector<Clip>> previous;
    if (compositionKey_) previous = compositionKey_->clips;
    compositionKey_ = std::move(key);
    updateComposition(project, derivatives, std::move(previous));
}

void PreviewEngine::installScene(std::shared_ptr<const RenderScene> scene, double outputDuration,
                                 std::shared_ptr<const PreviewCameraLayout> camera) {
    scene_ = std::move(scene);
    cameraLayout_ = std::move(camera);
    frames_->setCamera(cameraLayout_);
    duration_ = outputDuration;
    if (requestedTime_ > duration_) requestedTime_ = duration_;
    dirty = true;
    drawnSource_ = -1;
    publish(Change::duration);
}

void PreviewEngine::update(const Project& project, const std::vector<TimeRange>& cameraHiddenRanges,
                           const std::vector<FaceSample>& faceTrack) {
    const double cropAspect = cropAspectOf(project.look.crop, assets_->manifest().source.pixelSize);
    const MotionKey key(project, LayoutSolver::frameFit(project.look, cropAspect));
    // Every installation takes a generation, so a queued build for an older project can
    // never land over a scene made after it.
    const std::uint64_t generation = generation_->advance();
    if (scene_ && scene_->motion && scene_->motion->key() && *scene_->motion->key() == key) {
        // The same motion: the same clips, so the camera keeps its layout.
        auto scene = SceneBuilder::build(project, assets_, scene_, cameraHiddenRanges, faceTrack);
        if (scene) installScene(std::move(scene), project.outputDuration(), cameraLayout_);
        return;
    }
    auto counter = generation_;
    std::weak_ptr<bool> alive = alive_;
    auto job = [this, alive, counter, generation, project, assets = assets_, previous = scene_,
                previousCamera = cameraLayout_, cameraHiddenRanges, faceTrack, scheduler = services_.scheduler] {
        auto scene = SceneBuilder::build(project, assets, previous, cameraHiddenRanges, faceTrack,
                                         [counter, generation] { return counter->current() != generation; });
        if (!scene) return;
        // Laid out here with the scene, so the camera's pictures follow the clips the screen
        // follows, also while a trim or a speed is being dragged.
        auto camera = cameraLayoutFor(project, *assets, previousCamera);
        scheduler->post([this, alive, counter, generation, scene, camera, duration = project.outputDuration()] {
            if (!alive.lock() || counter->current() != generation) return;
            installScene(scene, duration, camera);
        });
    };
    if (services_.sceneQueue)
        services_.sceneQueue->submit(std::move(job));
    else
        job();
}

void PreviewEngine::updateComposition(const Project& project, const AudioDerivatives& derivatives,
                                      std::optional<std::vector<Clip>> previousClips) {
    if (buildingComposition_) {
        pendingProject_ = std::make_pair(project, derivatives);
        return;
    }
    buildingComposition_ = true;
    std::optional<double> sourcePosition;
    if (previousClips) sourcePosition = TimelineMapper(*previousClips).sourceAtOutput(currentTime_).time;
    const bool wasPlaying = isPlaying_;
    std::weak_ptr<bool> alive = alive_;
    services_.scheduler->post([this, alive, project, derivatives, sourcePosition, wasPlaying] {
        if (!alive.lock()) return;
        ++compositionBuilds_;
        const auto screen = assets_->urlForVideo(assets_->manifest().tracks.screen);
        std::error_code error;
        if (!screen || !std::filesystem::is_regular_file(*screen, error)) {
            logError("capture", "Composition build failed: The recording has no screen video.");
            finishComposition(project);
            return;
        }
        try {
            player_->prepareItem(project, derivatives);
        } catch (const std::exception& failure) {
            logError("capture", std::string("Composition build failed: ") + failure.what());
            finishComposition(project);
            return;
        }
        const TimelineMapper mapper(project.clips);
        const double outputDuration = project.outputDuration();
        player_->replaceItem(outputDuration);
        dirty = true;
        drawnSource_ = -1;
        const double position = sourcePosition ? mapper.nearestOutputAtSource(*sourcePosition) : requestedTime_;
        seek(std::min(std::max(outputDuration - 0.001, 0.0), std::max(position, 0.0)));
        if (wasPlaying) play();
        if (!isReady_) {
            isReady_ = true;
            publish(Change::isReady);
        }
        finishComposition(project);
    });
}

void PreviewEngine::finishComposition(const Project& project) {
    buildingComposition_ = false;
    if (pendingProject_) {
        auto pending = std::move(*pendingProject_);
        pendingProject_.reset();
        updateComposition(pending.first, pending.second, project.clips);
    }
}

void PreviewEngine::play() {
    if (!player_->hasItem()) return;
    if (requestedTime_ >= duration_ - 0.02) seek(0);
    player_->seek(requestedTime_, {});
    player_->setRate(playbackRate_);
    isPlaying_ = true;
    publish(Change::isPlaying);
}

void PreviewEngine::pause() {
    player_->setRate(0);
    isPlaying_ = false;
    const double t = player_->currentTime();
    if (std::isfinite(t) && player_->hasItem()) requestedTime_ = t;
    currentTime_ = requestedTime_;
    dirty = true;
    publish(Change::isPlaying);
    publish(Change::currentTime);
}

void PreviewEngine::seek(double t) {
    if (!std::isfinite(t)) return;
    t = std::min(std::max(t, 0.0), std::max(duration_, 0.0));
    requestedTime_ = t;
    currentTime_ = t;
    dirty = true;
    publish(Change::currentTime);
    if (isPlaying_) {
        player_->seek(t, {});
        return;
    }
    if (seekInFlight_) {
        pendingSeek_ = t;
        return;
    }
    pausedSeek(t);
}

void PreviewEngine::pausedSeek(double t) {
    seekInFlight_ = true;
    std::weak_ptr<bool> alive = alive_;
    player_->seek(t, [this, alive] {
        if (!alive.lock()) return;
        seekInFlight_ = false;
        dirty = true;
        if (pendingSeek_) {
            const double next = *pendingSeek_;
            pendingSeek_.reset();
            pausedSeek(next);
        }
    });
}

void PreviewEngine::setPlaybackRate(double rate) {
    if (!(rate > 0) || !std::isfinite(rate)) return;
    playbackRate_ = rate;
    if (isPlaying_) player_->setRate(rate);
    publish(Change::playbackRate);
}

void PreviewEngine::handleEnd() {
    player_->setRate(0);
    isPlaying_ = false;
    requestedTime_ = duration_;
    currentTime_ = duration_;
    dirty = true;
    publish(Change::isPlaying);
    publish(Change::currentTime);
}

void PreviewEngine::setDrawableSize(int width, int height) {
    if (width == drawableWidth_ && height == drawableHeight_) return;
    drawableWidth_ = width;
    drawableHeight_ = height;
    dirty = true;
}

Compositor* PreviewEngine::compositor() {
    if (!services_.useGpu) return nullptr;
    if (!compositorTried_) {
        compositorTried_ = true;
        if (GpuContext* context = GpuContext::shared())
            compositor_ = std::make_unique<Compositor>(*context, quality, assets_->package().url);
    }
    return compositor_.get();
}

bool PreviewEngine::renderFrame() {
    ++frameCounter_;
    if (isPlaying_ && services_.powerSaving && services_.powerSaving() && frameCounter_ % 2 == 1) return false;
    const double now = services_.scheduler->now();
    double t = requestedTime_;
    if (isPlaying_) {
        const double playerTime = player_->currentTime();
        if (std::isfinite(playerTime)) t = playerTime;
        requestedTime_ = t;
    }
    if (now - lastPublish_ > 1.0 / 30 && std::abs(currentTime_ - t) > 0.0005) {
        currentTime_ = t;
        lastPublish_ = now;
        publish(Change::currentTime);
    }
    if (!scene_ || drawableWidth_ <= 0 || drawableHeight_ <= 0) return false;
    const double source = scene_->mapper.sourceAtOutput(t).time;
    const bool newFrame = std::abs(source - drawnSource_) > 1e-6;
    if (!newFrame && !isPlaying_ && !dirty) return false;
    // Once the GPU ran out of memory nothing more is drawn; the person is told once.
    const auto outOfMemory = [this] {
        if (!gpu::Device::outOfMemory() || toldOutOfMemory_) return;
        toldOutOfMemory_ = true;
        publish(Change::gpuOutOfMemory);
    };
    Compositor* drawer = compositor();
    if (drawer == nullptr) {
        outOfMemory();
        return false;
    }
    drawer->setQuality(quality);
    drawer->setForceRestCamera(forceRestCamera);
    const PixelBufferRef screen = player_->hasItem() ? frames_->screen(source) : nullptr;
    const PixelBufferRef camera = player_->hasItem() ? frames_->camera(t) : nullptr;
    PixelBufferRef mask;
    if (camera && scene_->project.look.camera.cutout) {
        if (!masks_) {
            // The balanced segmenter, off this thread: the person is cut out as in the export.
            segmenter_ = cameraPersonSegmenter(false, assets_);
            maskGate_ = std::make_shared<PersonMaskGate>(
                [segmenter = segmenter_](const PixelBuffer& frame) { return segmenter->maskForFrame(frame); });
            std::weak_ptr<bool> alive = alive_;
            masks_ = std::make_unique<PreviewCameraMasks>(
                [gate = maskGate_](const PixelBuffer& frame) { return gate->maskFor(frame); }, services_.maskQueue,
                services_.scheduler, [this, alive] {
                    if (alive.lock()) dirty = true;
                });
        }
        if (camera != shownCamera_) maskGate_->frameShown();
        shownCamera_ = camera;
        mask = masks_->maskFor(camera);
        if (maskGate_->foundNobody() && !toldNoPerson_) {
            toldNoPerson_ = true;
            publish(Change::noPersonFound);
        }
    }
    auto image = drawer->renderImage(*scene_, t, drawableWidth_, drawableHeight_, screen, camera, mask);
    if (!image) {
        outOfMemory();
        return false;
    }
    frame_ = std::move(*image);
    drawnSource_ = source;
    dirty = false;
    ++framesDrawn_;
    publish(Change::frame);
    return true;
}

std::optional<QImage> PreviewEngine::snapshot(std::optional<double> time, std::optional<int> width) {
    return snapshotLater(time, width)();
}

DocumentPreview::SnapshotWork PreviewEngine::snapshotLater(std::optional<double> time, std::optional<int> width) {
    if (!scene_ || !services_.useGpu) return [] { return std::optional<QImage>(); };
    const auto size = PreviewLayout::stillSize(scene_->project, scene_->cropAspect, assets_->manifest().source.pixelSize,
                                               width);
    if (size.width < 2 || size.height < 2) return [] { return std::optional<QImage>(); };
    // Shared, unchanging values only: the work may outlive this engine and run on any thread.
    return [scene = scene_, assets = assets_, layout = cameraLayout_, segmenter = segmenter_, quality = quality,
            t = time.value_or(currentTime_), size]() -> std::optional<QImage> {
        GpuContext* context = GpuContext::shared();
        if (context == nullptr) return std::nullopt;
        // The still shows the asked time: its frames are decoded for it, not taken from the screen.
        const double source = scene->mapper.sourceAtOutput(t).time;
        PreviewFrameSource frames(*assets);
        frames.setCamera(layout);
        Compositor drawer(*context, quality, assets->package().url);
        const PixelBufferRef camera = frames.camera(t);
        PixelBufferRef mask;
        if (camera && scene->project.look.camera.cutout) {
            // The preview's own segmenter knows where the picture moves; a new one learns it first.
            const auto cutout = segmenter ? segmenter : cameraPersonSegmenter(false, assets);
            mask = cutout->maskForFrame(*camera);
        }
        return drawer.renderImage(*scene, t, size.width, size.height, frames.screen(source), camera, mask);
    };
}

}  // namespace qm
