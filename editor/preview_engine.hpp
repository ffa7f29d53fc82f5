#pragma once
// The live preview of one open project. It keeps the playhead, plays the edited project on
// a player that follows the clips' edit list (cuts and speed changes), holds the render
// scene of the project and rebuilds it whenever the project changes, and draws frames with
// the export's compositor once per display refresh (renderFrame()).
//
// Frames are decoded and drawn on the frame queue when there is one: each refresh leaves the
// frame it wants in a slot that holds one request, so a seek or a scrub replaces what has not
// been started yet, and the newest finished frame is handed back to the main thread, which only
// shows it. While playing, the request looks ahead by as long as frames have lately taken, so
// the picture shown keeps time with the sound.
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
struct PreviewFrame;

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
    std::shared_ptr<SerialQueue> frameQueue;          // frames decoded and drawn; absent: drawn at once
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

    RenderQuality quality() const { return quality_; }
    void setQuality(RenderQuality quality);
    // Draws the frame again at the next refresh (what the frame shows changed outside the project).
    void redraw() { dirty_ = true; }

    // ---- Frame loop -----------------------------------------------------------------------
    // The size in pixels the view draws at (0 × 0: nothing is drawn).
    void setDrawableSize(int width, int height);
    // One display refresh: publishes the playhead's time and, when something changed, asks for
    // its frame. True when a frame was drawn at once (no frame queue); with a queue the frame
    // arrives later and Change::frame tells of it.
    bool renderFrame();
    // Asks for no more frames and waits for the one being drawn (the view showing them goes).
    void stopDrawing();
    // The last frame drawn, and the output time it shows.
    const QImage& frame() const { return frame_; }
    double frameTime() const { return frameTime_; }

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
    struct FrameWork;
    void takeFrames();
    void showFrame(PreviewFrame frame);

    std::shared_ptr<const RecordingAssets> assets_;
    PreviewEngineServices services_;
    std::shared_ptr<PreviewPlayer> player_;
    std::shared_ptr<const PreviewCameraLayout> cameraLayout_;  // laid out for scene_'s clips
    // The decoders and the compositor; used on the frame queue's thread only, when there is one.
    std::shared_ptr<FrameWork> work_;
    std::shared_ptr<PreviewCameraMasks> masks_;  // made when the cut-out is first drawn
    std::shared_ptr<PersonSegmenter> segmenter_;
    std::shared_ptr<PersonMaskGate> maskGate_;
    bool toldNoPerson_ = false;
    bool toldOutOfMemory_ = false;
    RenderQuality quality_ = RenderQuality::quality;
    bool dirty_ = true;
    bool stopped_ = false;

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
    double askedSource_ = -1;  // the source time of the frame last asked for
    double askedTime_ = -1;    // and its output time
    std::uint64_t framesAsked_ = 0;
    double lookAhead_ = 0;     // how long a frame lately took from request to showing, in seconds
    QImage frame_;
    double frameTime_ = -1;
    int compositionBuilds_ = 0;
    int framesDrawn_ = 0;
    std::vector<Observer> observers_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qm
