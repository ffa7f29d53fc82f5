#pragma once
// Renders one edited project into a finished file: an MPEG-4 video with its mixed sound and
// chapter track, or a looping GIF. Made for one export, run once, cancellable from any
// thread. The file is written beside the target and renamed over it only when complete, so
// a failed or cancelled export leaves whatever was at the target untouched.
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/export/audio_derivatives.hpp"
#include "core/export/export_error.hpp"
#include "core/export/export_plan.hpp"
#include "core/export/export_progress.hpp"
#include "core/model/export_settings.hpp"
#include "core/model/project.hpp"
#include "core/motion/motion_track.hpp"
#include "export/gpu_on_demand.hpp"
#include "platform/media/movie_writer.hpp"
#include "platform/media/pixel_buffer.hpp"
#include "render/composed_frames.hpp"
#include "core/package/recording_assets.hpp"
#include "render/render_scene.hpp"

namespace qm {

class SequentialFrameReader;

class ExportEngine {
public:
    static constexpr double h264MaxWidth = ExportPlan::h264MaxWidth;
    static constexpr double h264MaxHeight = ExportPlan::h264MaxHeight;

    using ProgressCallback = std::function<void(const ExportProgress&)>;
    // Person mask for the camera cutout: a camera picture in, a mask picture (or none) out.
    using CameraMaskProvider = std::function<std::shared_ptr<const PixelBuffer>(const std::shared_ptr<const PixelBuffer>&)>;

    ExportEngine(Project project, std::shared_ptr<const RecordingAssets> assets, ExportSettings settings,
                 AudioDerivatives derivatives, std::vector<TimeRange> cameraHiddenRanges, std::vector<FaceSample> faceTrack);
    ~ExportEngine();

    // What an export of the project with these settings produces. Never fails.
    static ExportPlan plan(const Project& project, const RecordingAssets& assets, const ExportSettings& settings);

    // Writes the file. `progress` is called on the export's own threads. Throws ExportError,
    // or the error of the media or render layer that stopped it.
    void run(const std::filesystem::path& target, const ProgressCallback& progress);

    // What the last run left out of the video and why (a picture of the look that could not
    // be read), one sentence each; also logged. Read once run has returned.
    const std::vector<std::string>& notes() const { return notes_; }

    // Stops the export at its next step; callable from any thread at any time, also before run.
    void cancel();
    bool isCancelled() const;

    // Set by the editor when the look cuts the person out of the camera picture.
    CameraMaskProvider cameraMaskProvider;

    // Sees every picture of an MPEG-4 export (B, G, R, A) with its frame index, in frame
    // order, just before it is converted for the encoder; called on the export's compositing
    // thread. For checks of what the encoder is given.
    using PictureObserver = std::function<void(std::int64_t index, const PixelBuffer& picture)>;
    PictureObserver pictureObserver;

    // How many pictures of the last MPEG-4 export were drawn wholly on the CPU, with no GPU
    // pass (for checks and figures).
    std::int64_t framesWithoutGpu() const { return framesWithoutGpu_.load(); }

    // The motion track an export draws with, built until `isCancelled` answers true, when
    // the build stops and ExportError::cancelled is thrown.
    static std::shared_ptr<const MotionTrack> motionFor(const MotionInput& input, const std::function<bool()>& isCancelled);

    // The video encoder's speed preset for an export quality.
    static const char* speedPreset(ExportQuality quality);

    // The video encoder's settings for an MPEG-4 export of this plan: codec, size, rate, bit
    // rate, key frames, preset and threads (those of the processors the process may use).
    static VideoEncoding videoEncoding(const ExportPlan& plan, const ExportSettings& settings);

private:
    // What every export draws from: its plan, the scene, and the movies' readers with the
    // camera laid out along the output time (as the preview shows it); no camera reader when
    // the camera is hidden or there is none.
    struct Prepared {
        ExportPlan plan;
        std::shared_ptr<const RenderScene> scene;
        // Opened by the first stage that draws on the GPU; an export that draws every frame
        // on the CPU leaves it closed.
        GpuOnDemand context;
        std::unique_ptr<SequentialFrameReader> screenReader, cameraReader;
        std::optional<ComposedFrames> cameraFrames;
    };
    Prepared prepareRender() const;
    void openReaders(Prepared& prepared) const;
    void runVideo(const std::filesystem::path& target, const ProgressCallback& progress);
    void runGIF(const std::filesystem::path& target, const ProgressCallback& progress);

    Project project_;
    std::shared_ptr<const RecordingAssets> assets_;
    ExportSettings settings_;
    AudioDerivatives derivatives_;
    std::vector<TimeRange> cameraHiddenRanges_;
    std::vector<FaceSample> faceTrack_;
    std::vector<std::string> notes_;
    std::atomic<bool> cancelled_{false};
    std::atomic<std::int64_t> framesWithoutGpu_{0};
};

}  // namespace qm
