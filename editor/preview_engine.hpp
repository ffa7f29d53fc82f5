#pragma once
// The live preview of one open project. It keeps the playhead, plays the edited project on
// a player that follows the clips' edit list (cuts and speed changes), holds the render
// scene of the project and rebuilds it whenever the project changes, and draws frames with
// the export's compositor once per display refresh (renderFrame()).
//
// Scene builds that need a new motion track run on a serial worker; every build, queued
// or made at once, takes a new generation, and a result is installed only while its
// generation is still the newest, so an older project never replaces a newer one. While
// paused at most one seek is outstanding on the player: a burst of seeks runs the first
// and then the last. Everything but the queued builds runs on the scheduler's main thread.
#include <QImage>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/export/audio_derivatives.hpp"
#include "core/model/project.hpp"
#include "editor/editor_services.hpp"
#include "core/package/recording_assets.hpp"
#include "render/render_quality.hpp"
#include "render/render_scene.hpp"

namespace qm {

class Compositor;
class PreviewFrameSource;
struct PreviewCameraLayout;
class PreviewCameraMasks;
class PersonMaskGate;
class PersonSegmenter;
struct PixelBuffer;

// The player of the playable composition: an output clock that runs at a rate, seeks, and
// says when it reaches the end of its item.
class PreviewPlayer {
public:
    virtual ~PreviewPlayer() = default;
    virtual bool hasItem() const = 0;
    // Makes what the next item plays from the project and its derived sound; throws the
    // error of a recording that cannot be read. The item itself follows with replaceItem().
    virtual void prepareItem(const Project&, const AudioDerivatives&) {}
    // Replaces the item with one of `duration` output seconds, at 0, keeping the rate.
    virtual void replaceItem(double duration) = 0;
    // Moves to `t`; `completion` (may be empty) runs on the main thread once the move is done.
    virtual void seek(double t, std::function<void()> completion) = 0;
    // Runs at `rate` (0 pauses).
    virtual void setRate(double rate) = 0;
    // Output seconds; NaN when unknown.
    virtual double currentTime() const = 0;
    // Called on the main thread when playback reaches the end of the item.
    std::function<void()> onEnd;
};

// A player on the scheduler's monotonic clock; it makes no sound.
class ClockPlayer : public PreviewPlayer {
public:
    explicit ClockPlayer(std::shared_ptr<EditorScheduler> scheduler);
    ~ClockPlayer() override;
    bool hasItem() const override { return hasItem_; }
    void replaceItem(double duration) override;
    void seek(double t, std::function<void()> completion) override;
    void setRate(double rate) override;
    double currentTime() const override;

private:
    void scheduleEnd();
    std::shared_ptr<EditorScheduler> scheduler_;
    bool hasItem_ = false;
    double duration_ = 0;
    double anchorTime_ = 0;   // item time at anchorClock_
    double anchorClock_ = 0;
    double rate_ = 0;
    std::optional<EditorScheduler::TimerId> endTimer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Numbers the scene builds; read and advanced from any thread.
class GenerationCounter {
public:
    std::uint64_t advance() { return ++value_; }
    std::uint64_t current() const { return value_.load(); }

private:
    std::atomic<std::uint64_t> value_{0};
};

struct PreviewEngineServices {
    std::shared_ptr<EditorScheduler> scheduler;       // required
    std::shared_ptr<SerialQueue> sceneQueue;          // absent: builds run at once
    std::shared_ptr<SerialQueue> maskQueue;           // the camera cut-out's masks; absent: made at once
    std::shared_ptr<PreviewPlayer> player;            // absent: a ClockPlayer
    bool performanceMode = false;                     // the first render quality
    std::function<bool()> powerSaving;                // read on every refresh
    bool useGpu = true;                               // false: never draws (tests of the logic)
};

class PreviewEngine : public DocumentPreview {
public:
    // noPersonFound: the camera cut-out found nobody in the first camera frames and stopped
    // looking (published once). gpuOutOfMemory: a frame could not be drawn because the GPU ran
    // out of memory; nothing more is drawn in this run (published once).
    enum class Change {
        currentTime,
        isPlaying,
        duration,
        playbackRate,
        canvasAspect,
        isReady,
        frame,
        noPersonFound,
        gpuOutOfMemory
    };
    using Observer = std::function<void(Change)>;

    PreviewEngine(std::shared_ptr<const RecordingAssets> assets, PreviewEngineServices services);
    ~PreviewEngine() override;

    void observe(Observer observer) { observers_.push_back(std::move(observer)); }

    // ---- DocumentPreview ------------------------------------------------------------------
    void setProject(const Project& project, const AudioDerivatives& derivatives,
                    const std::vector<TimeRange>& cameraHiddenRanges, const std::vector<FaceSample>& faceTrack,
                    bool deferComposition) override;
    double currentTime() const override { return currentTime_; }
    // A still decoded and drawn at the asked time (the playhead when absent).
    std::optional<QImage> snapshot(std::optional<double> time, std::optional<int> width) override;
    SnapshotWork snapshotLater(std::optional<double> time, std::optional<int> width) override;
    std::optional<std::string> recordingProblem() const override;

    // ---- Scene and composition ------------------------------------------------------------
    void update(const Project& project, const std::vector<TimeRange>& cameraHiddenRanges,
                const std::vector<FaceSample>& faceTrack);
    void updateComposition(const Project& project, const AudioDerivatives& derivatives,
                           std::optional<std::vector<Clip>> previousClips);

    // ---- Transport ------------------------------------------------------------------------
    void play();
    void pause();
    void seek(double t);
    void setPlaybackRate(double rate);

    bool isPlaying() const { return isPlaying_; }
    double duration() const { return duration_; }
    double playbackRate() const { return playbackRate_; }
    double canvasAspect() const { return canvasAspect_; }
    bool isReady() const { return isReady_; }
    double requestedTime() const { return requestedTime_; }
    const std::shared_ptr<const RenderScene>& scene() const { return scene_; }
    const std::shared_ptr<const RecordingAssets>& assets() const { return assets_; }

    RenderQuality quality = RenderQuality::quality;
    bool dirty = true;
    bool forceRestCamera = false;

    // ---- Frame loop -----------------------------------------------------------------------
    // The size in pixels the view draws at (0 × 0: nothing is drawn).
    void setDrawableSize(int width, int height);
    // One display refresh: pulls the frames for the playhead, publishes the time and draws
    // when something changed. True when a frame was drawn.
    bool renderFrame();
    // The last frame drawn.
    const QImage& frame() const { return frame_; }

    // Counters for checks and the benchmark.
    int compositionBuilds() const { return compositionBuilds_; }
    int framesDrawn() const { return framesDrawn_; }

private:
    struct CompositionKey {
        std::vector<Clip> clips;
        AudioSettings audio;
        double clickVolume = 0;
        AudioDerivatives derivatives;
        friend bool operator==(const CompositionKey&, const CompositionKey&) = default;
    };

    void publish(Change change);
    void pausedSeek(double t);
    void finishComposition(const Project& project);
    void handleEnd();
    void installScene(std::shared_ptr<const RenderScene> scene, double outputDuration,
                      std::shared_ptr<const PreviewCameraLayout> camera);
    Compositor* compositor();

    std::shared_ptr<const RecordingAssets> assets_;
    PreviewEngineServices services_;
    std::shared_ptr<PreviewPlayer> player_;
    std::unique_ptr<PreviewFrameSource> frames_;
    std::shared_ptr<const PreviewCameraLayout> cameraLayout_;  // laid out for scene_'s clips
    std::unique_ptr<Compositor> compositor_;
    std::unique_ptr<PreviewCameraMasks> masks_;  // made when the cut-out is first drawn
    std::shared_ptr<PersonSegmenter> segmenter_;
    std::shared_ptr<PersonMaskGate> maskGate_;
    std::shared_ptr<const PixelBuffer> shownCamera_;  // the camera frame last drawn with the cut-out
    bool toldNoPerson_ = false;
    bool toldOutOfMemory_ = false;
    bool compositorTried_ = false;

    double currentTime_ = 0;
    bool isPlaying_ = false;
    double duration_ = 0;
    double playbackRate_ = 1;
    double canvasAspect_ = 16.0 / 9.0;
    bool isReady_ = false;

    std::shared_ptr<const RenderScene> scene_;
    double requestedTime_ = 0;
    bool seekInFlight_ = false;
    std::optional<double> pendingSeek_;
    std::optional<CompositionKey> compositionKey_;
    bool buildingComposition_ = false;
    std::optional<std::pair<Project, AudioDerivatives>> pendingProject_;
    double lastPublish_ = -1e9;
    long frameCounter_ = 0;
    std::shared_ptr<GenerationCounter> generation_ = std::make_shared<GenerationCounter>();
    int drawableWidth_ = 0, drawableHeight_ = 0;
    double drawnSource_ = -1;
    QImage frame_;
    int compositionBuilds_ = 0;
    int framesDrawn_ = 0;
    std::vector<Observer> observers_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qm
