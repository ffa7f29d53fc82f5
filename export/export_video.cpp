// The MPEG-4 path of the export engine, in stages on threads of their own joined by small
// queues, so each works while the others do: reading the recorded pictures, drawing the CPU's
// first layers, compositing the rest and converting each finished picture for the encoder,
// encoding, and the sound mixed and encoded beside them, paced to stay close to the pictures;
// the writer muxes both, and the pictures reach the encoder in exact order.
#include <pthread.h>
#include <malloc.h>
#include <sys/prctl.h>

#include <chrono>
#include <condition_variable>
#include <algorithm>
#include <vector>
#include <utility>
#include <deque>
#include <span>
#include <exception>
#include <mutex>
#include <thread>

#include "core/story/chapter_list.hpp"
#include "core/export/export_timing.hpp"
#include "platform/gpu/gpu_device.hpp"
#include "platform/gpu/gpu_readback.hpp"
#include "platform/gpu/gpu_texture.hpp"
#include "platform/media/media_error.hpp"
#include "platform/media/movie_writer.hpp"
#include "export/audio_file_source.hpp"
#include "export/audio_mixer.hpp"
#include "export/bounded_queue.hpp"
#include "render/background_provider.hpp"
#include "render/band_pool.hpp"
#include "export/composition_builder.hpp"
#include "render/compositor.hpp"
#include "export/export_engine.hpp"
#include "export/gpu_on_demand.hpp"
#include "render/gpu_context.hpp"
#include "platform/media/sequential_frame_reader.hpp"
#include "render/upper_layers.hpp"

namespace qm {

namespace {

// Names the calling thread, so profiles and the bench's figures can tell the stages apart.
void nameThread(const char* name) { pthread_setname_np(pthread_self(), name); }

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct DecodedFrame {
    std::int64_t index = 0;
    double time = 0;
    PixelBufferRef screen;
    PixelBufferRef camera;
    std::optional<PreparedBase> base;  // the CPU's first layers, drawn ahead
};

struct RenderedFrame {
    std::int64_t index = 0;
    std::shared_ptr<PixelBuffer> pixels;
};

// A finished frame converted for the encoder: a third of the bytes of its picture.
struct ConvertedFrame {
    std::int64_t index = 0;
    VideoPicture picture;
};

// What the stages share: the first failure, the stop signal, and how far the pictures are.
class PipelineState {
public:
    bool stopped() const { return stopped_.load(); }

    void fail(std::exception_ptr error) {
        {
            std::lock_guard lock(mutex_);
            if (!error_) error_ = std::move(error);
        }
        stop();
    }
    void stop() {
        stopped_.store(true);
        for (auto* fn : aborts_) (*fn)();
        changed_.notify_all();
    }
    std::exception_ptr error() {
        std::lock_guard lock(mutex_);
        return error_;
    }

    void onStop(std::function<void()> abort) { abortFns_.push_back(std::move(abort)); aborts_.push_back(&abortFns_.back()); }

    void picturesWritten(std::int64_t count) {
        {
            std::lock_guard lock(mutex_);
            pictures_ = count;
        }
        changed_.notify_all();
    }
    void picturesDone() {
        {
            std::lock_guard lock(mutex_);
            picturesDone_ = true;
        }
        changed_.notify_all();
    }
    // Waits until the sound may run up to `soundSeconds`: no more than a second ahead of the
    // pictures written, unless they are all written. False when stopped.
    bool waitForSound(double soundSeconds, double fps, const std::function<bool()>& cancelled) {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (stopped() || cancelled()) return false;
            if (picturesDone_ || soundSeconds <= static_cast<double>(pictures_) / fps + 1.0) return true;
            changed_.wait_for(lock, std::chrono::milliseconds(20));
        }
    }

private:
    std::atomic<bool> stopped_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
    std::exception_ptr error_;
    std::int64_t pictures_ = 0;
    bool picturesDone_ = false;
    std::deque<std::function<void()>> abortFns_;
    std::vector<std::function<void()>*> aborts_;
};

// Joins the stage threads on every way out of the run.
struct ThreadJoiner {
    PipelineState& state;
    std::vector<std::thread> threads;
    ~ThreadJoiner() {
        if (std::uncaught_exceptions() > 0) state.stop();
        for (auto& t : threads) {
            if (t.joinable()) t.join();
        }
    }
};

// Leaves huge pages off for the process while at least one export runs. The encoder asks for
// them for each of its pictures, and a huge page is resident as a whole once any byte of it
// is touched, so pictures rounded up to whole huge pages hold far more than they use; what is
// computed is the same either way. The setting is the process's, so the exports count who
// needs it and the last one out puts back what was there.
class HugePagesOff {
public:
    HugePagesOff() {
        std::lock_guard lock(mutex_);
        if (users_++ == 0) {
            previous_ = prctl(PR_GET_THP_DISABLE, 0, 0, 0, 0);
            if (previous_ == 0) prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0);
        }
    }
    ~HugePagesOff() {
        std::lock_guard lock(mutex_);
        if (--users_ == 0 && previous_ == 0) prctl(PR_SET_THP_DISABLE, 0, 0, 0, 0);
    }
    HugePagesOff(const HugePagesOff&) = delete;
    HugePagesOff& operator=(const HugePagesOff&) = delete;

private:
    static inline std::mutex mutex_;
    static inline int users_ = 0;
    static inline int previous_ = 0;  // before the first of the running exports: 1 when off already
};

// Every this many pictures decoded, the memory the stages have freed goes back to the
// system. Each thread allocates from a pool of its own, and a pool keeps what was freed in it
// (up to twice the largest picture at its top, and any hole below) for the whole export.
constexpr std::int64_t kPicturesBetweenTrims = 30;

// A few picture buffers for the finished frames, reused by the compositing thread.
class BufferPool {
public:
    BufferPool(int width, int height) : width_(width), height_(height) {}
    std::shared_ptr<PixelBuffer> take() {
        std::lock_guard lock(mutex_);
        if (free_.empty()) return std::make_shared<PixelBuffer>(width_, height_);
        auto b = std::move(free_.back());
        free_.pop_back();
        return b;
    }
    void give(std::shared_ptr<PixelBuffer> b) {
        std::lock_guard lock(mutex_);
        if (free_.size() < 8) free_.push_back(std::move(b));
    }
    void clear() {
        std::lock_guard lock(mutex_);
        free_.clear();
    }

private:
    int width_, height_;
    std::mutex mutex_;
    std::vector<std::shared_ptr<PixelBuffer>> free_;
};

// Whether the export's GPU is a software one. Asked without opening it where it could be
// nothing else, so that an export whose frames the CPU draws whole never loads its driver.
bool softwareGpu(const GpuOnDemand& context) {
    if (const gpu::Device* open = gpu::Device::opened()) return isSoftwareRenderer(open->renderer());
    if (gpu::Device::softwareOnly()) return true;
    return isSoftwareRenderer(context->device().renderer());
}


// The queues between the stages, each named for what it carries. Each place in a queue holds
// whole pictures (a screen picture and a camera picture, the CPU's layers, a finished frame
// converted for the encoder); these depths keep every stage busy with the fewest pictures
// held. The reader is far ahead of the stages after it, so one frame waiting is enough.
struct StageQueues {
    BoundedQueue<DecodedFrame> sourcePictures{1};        // reading → the first layers
    BoundedQueue<DecodedFrame> framesWithFirstLayers{1};  // the first layers → compositing
    BoundedQueue<ConvertedFrame> encoderPictures{1};      // converting → encoding

    explicit StageQueues(PipelineState& state) {
        state.onStop([this] { sourcePictures.abort(); });
        state.onStop([this] { framesWithFirstLayers.abort(); });
        state.onStop([this] { encoderPictures.abort(); });
    }
};

// What every stage reads: the frames to make, the scene they show, and the cancellation.
struct StageContext {
    const ExportPlan& plan;
    const RenderScene& scene;
    int width = 0;
    int height = 0;
    int fps = 0;
    std::function<bool()> cancelled;
    PipelineState& state;
    StageQueues& queues;
};

// Runs a stage's body on the thread it is on, named for it; a failure stops the pipeline.
template <typename Body>
void runStage(PipelineState& state, const char* name, Body&& body) {
    nameThread(name);
    try {
        body();
    } catch (...) {
        state.fail(std::current_exception());
    }
}

// Reading: the screen frame on screen at each frame's source time, and the camera's picture
// at its output time.
void readSourcePictures(const StageContext& c, SequentialFrameReader* screenReader,
                        SequentialFrameReader* cameraReader, std::optional<ComposedFrames>& cameraFrames) {
    for (std::int64_t i = 0; i < c.plan.frameCount && !c.state.stopped(); ++i) {
        if (c.cancelled()) {
            c.state.stop();
            break;
        }
        DecodedFrame frame;
        frame.index = i;
        frame.time = static_cast<double>(i) / c.fps;
        const double source = c.scene.mapper.sourceAtOutput(frame.time).time;
        if (screenReader) {
            if (auto f = screenReader->frameAtOrBefore(source)) frame.screen = f->pixels;
        }
        if (cameraReader) frame.camera = cameraFrames->at(*cameraReader, frame.time);
        // This thread waits for the others most of the time: it can spare the few
        // milliseconds a trim takes.
        if (i % kPicturesBetweenTrims == 0) malloc_trim(0);
        if (!c.queues.sourcePictures.push(std::move(frame))) break;
    }
    c.queues.sourcePictures.close();
}

// Compositing, first part: the first layers of the frames the CPU draws, a frame or two ahead
// of the GPU's layers above them: the bands of the next frame run while the compositing
// thread uploads, draws and reads back this one. The compositor takes them when they are the
// layers it would draw, and draws its own otherwise. When the CPU can draw every layer above
// them too (cursor, click rings, callouts, keystroke labels, captions, brand overlays), they
// are planned here, and the compositing thread finishes the frame on the CPU with no GPU pass.
void drawFirstLayers(const StageContext& c, const GpuOnDemand& gpu, const std::filesystem::path& packageURL,
                     bool cutout) {
    const bool cpuPreferred = cpuPathPreferred(softwareGpu(gpu));
    const CompositingPath path = compositingPathFromEnvironment();
    const FrameSettings frameSettings{RenderQuality::quality, false, false};
    const BackgroundSettings& background = c.scene.project.look.background;
    BackgroundProvider backgrounds(packageURL);
    // Its bands leave two cores to the compositing thread's upload and draws, the software
    // GPU and the encoder, which bands on every core would compete with.
    CpuBaseFrames bases(std::max(usableCores() - 2, 2));
    UpperLayers upper(SpriteTarget::cpu);
    while (auto frame = c.queues.sourcePictures.pop()) {
        const PixelBufferRef& screen = frame->screen;
        if (screen && screen->width > 0 && screen->height > 0 &&
            screen->bytes.size() >= screen->bytesPerRow * std::size_t(screen->height)) {
            const FramePlan plan = planFrame(c.scene, frame->time, c.width, c.height, frameSettings,
                                             Size2{double(screen->width), double(screen->height)});
            if (drawsBaseOnCpu(path, cpuPreferred, plan)) {
                // The camera bubble, when the CPU can draw it (the person cut out along a
                // mask cannot be). A frame the CPU finishes has it drawn there with the
                // layers above, so its first layers need no second picture with the bubble
                // over them. Other frames have it with their first
                // layers, or, where the cursor, a ring or a callout comes near it, drawn by
                // the GPU.
                const std::optional<CpuBubble> bubble = cpuBubbleFor(c.scene, plan, frame->camera, cutout);
                const bool cameraShown = plan.layout.camera && frame->camera;
                std::optional<CpuUpperLayers> above =
                    cpuUpperLayers(upper, c.scene, plan, frame->time, backgrounds, bubble, cameraShown);
                frame->base = bases.draw(plan, background, backgrounds.image(background, c.width, c.height), screen,
                                         above ? std::nullopt : bubble);
                frame->base->upper = std::move(above);
            }
        }
        if (!c.queues.framesWithFirstLayers.push(std::move(*frame))) break;
    }
    c.queues.framesWithFirstLayers.close();
}

// Converting: each finished picture into the encoder's, queued for the encoder in frame
// order. It runs on the compositing thread, which has time to spare, instead of on top of
// the encoder's. The pictures go back to the pool.
class Converting {
public:
    Converting(const StageContext& c, MovieWriter& writer, BufferPool& pool,
               const ExportEngine::PictureObserver& observer)
        : c_(c), writer_(writer), pool_(pool), observer_(observer) {}

    // Whether the pictures are watched before they are converted.
    bool watched() const { return static_cast<bool>(observer_); }

    // False once the pipeline has stopped.
    bool hand(RenderedFrame frame) {
        if (observer_) observer_(frame.index, *frame.pixels);
        VideoPicture picture = convert(*frame.pixels);
        pool_.give(std::move(frame.pixels));
        return c_.queues.encoderPictures.push({frame.index, std::move(picture)});
    }
    // A frame already converted (from the rows it was finished in); false once stopped.
    bool hand(std::int64_t index, VideoPicture picture) {
        return c_.queues.encoderPictures.push({index, std::move(picture)});
    }

    VideoPicture convert(const auto& picture) {
        try {
            return writer_.convertVideoFrame(picture);
        } catch (const MediaError& e) {
            throw ExportError::writerFailed(e.what());
        }
    }

    // Nothing more comes.
    void close() { c_.queues.encoderPictures.close(); }

private:
    const StageContext& c_;
    MovieWriter& writer_;
    BufferPool& pool_;
    const ExportEngine::PictureObserver& observer_;
};

// Compositing, on one thread: a software GPU draws one scene at a time for the whole process
// (a second context only waits behind the first) and has finished a frame by the time it is
// read, so one frame in flight is all it uses, read straight into the encoder's picture (a
// read-back buffer would only hold a third copy of it); a hardware one is kept busy by two
// frames in flight, each read back without waiting while the next is drawn, with the reading
// and encoding running beside it.
class Compositing {
public:
    Compositing(const StageContext& c, const GpuOnDemand& gpu, const std::filesystem::path& packageURL,
                Converting& converting, BufferPool& pool, const ExportEngine::CameraMaskProvider& masks,
                bool cutout, std::atomic<std::int64_t>& framesWithoutGpu)
        : c_(c), gpu_(gpu), packageURL_(packageURL), converting_(converting), pool_(pool), masks_(masks),
          cutout_(cutout), framesWithoutGpu_(framesWithoutGpu) {}

    void run() {
        framesWithoutGpu_.store(0);
        bool open = true;
        while (auto frame = c_.queues.framesWithFirstLayers.pop()) {
            if (c_.cancelled()) {
                c_.state.stop();
                open = false;
                break;
            }
            if (frame->base && frame->base->upper) {
                std::optional<bool> finished = finishWholeOnCpu(frame);
                if (finished) {
                    if (!*finished) {
                        open = false;
                        break;
                    }
                    continue;
                }
            }
            if (!drawOnGpu(frame)) {
                open = false;
                break;
            }
        }
        // The last frame, still in flight.
        for (Slot& slot : inFlight_) {
            if (open && slot.index >= 0 && !c_.state.stopped()) open = deliver(slot);
        }
    }

private:
    struct Slot {
        std::optional<gpu::Texture> target;
        std::optional<gpu::PendingReadback> readback;  // none with a software GPU
        std::int64_t index = -1;                       // the frame being read back, or -1
    };

    // Every layer on the CPU: finished here, while the next frame's first layers are drawn,
    // and handed to the encoder after the frames still in flight. Whether the pipeline is
    // still open, or nothing when the CPU could not finish the frame after all.
    std::optional<bool> finishWholeOnCpu(std::optional<DecodedFrame>& frame) {
        RenderedFrame finished{frame->index, pool_.take()};
        // Unless the pictures are watched, the rows no upper layer reaches are converted from
        // the first layers' picture as they are.
        const bool done = converting_.watched()
                              ? qm::finishOnCpu(*frame->base, *finished.pixels, &bubbleColours_)
                              : qm::finishOnCpu(*frame->base, *finished.pixels, rows_, &bubbleColours_);
        if (!done) {
            pool_.give(std::move(finished.pixels));
            return std::nullopt;
        }
        std::optional<VideoPicture> picture;
        if (!converting_.watched()) picture.emplace(converting_.convert(rows_));
        frame.reset();
        bool open = true;
        for (std::size_t k = 0; k < inFlight_.size() && open; ++k) {
            Slot& pending = inFlight_[(next_ + k) % inFlight_.size()];
            if (pending.index >= 0) open = deliver(pending);
        }
        framesWithoutGpu_.fetch_add(1);
        if (open && picture) {
            pool_.give(std::move(finished.pixels));
            open = converting_.hand(finished.index, std::move(*picture));
        } else if (open) {
            open = converting_.hand(std::move(finished));
        }
        return open;
    }

    // Draws the frame's layers above its first ones on the GPU, and hands on the frame drawn
    // before it (with one frame in flight, this one). False once the pipeline has stopped.
    bool drawOnGpu(std::optional<DecodedFrame>& frame) {
        if (!compositor_) openGpu();
        PixelBufferRef mask;
        if (cutout_ && frame->camera) mask = masks_(frame->camera);
        Slot& slot = inFlight_[next_];
        try {
            if (!compositor_->render(*slot.target, c_.scene, frame->time, frame->screen, frame->camera, mask,
                                     frame->base ? &*frame->base : nullptr)) {
                throw gpuStepFailed(compositor_->lastError());
            }
            if (slot.readback) slot.readback->start(*slot.target);
        } catch (const gpu::GpuError& e) {
            throw gpuStepFailed(e.what());
        }
        slot.index = frame->index;
        // The decoded pictures go back to the reader's pool before the frame waits for the
        // encoder.
        frame.reset();
        next_ = (next_ + 1) % inFlight_.size();
        return inFlight_[next_].index < 0 || deliver(inFlight_[next_]);
    }

    // The compositor and its frames in flight, made for the first frame the CPU does not
    // finish: an export it finishes whole never opens the GPU.
    void openGpu() {
        compositor_.emplace(*gpu_, RenderQuality::quality, packageURL_);
        const bool software = isSoftwareRenderer(gpu_->device().renderer());
        inFlight_ = std::vector<Slot>(software ? 1 : 2);
        try {
            for (Slot& slot : inFlight_) {
                slot.target.emplace(c_.width, c_.height, gpu_->colorFormat());
                if (!software) slot.readback.emplace(c_.width, c_.height);
            }
        } catch (const gpu::GpuError&) {
            throw gpuStepFailed("Could not create a frame buffer.");
        }
    }

    // Hands the frame of a slot on to be converted; false once the pipeline has stopped.
    bool deliver(Slot& slot) {
        auto pixels = pool_.take();
        try {
            if (slot.readback) {
                slot.readback->finish(pixels->bytes.data(), static_cast<int>(pixels->bytesPerRow));
            } else {
                slot.target->readPixels(pixels->bytes.data(), static_cast<int>(pixels->bytesPerRow));
            }
        } catch (const gpu::GpuError& e) {
            throw gpuStepFailed(e.what());
        }
        const std::int64_t index = std::exchange(slot.index, -1);
        return converting_.hand({index, std::move(pixels)});
    }

    const StageContext& c_;
    const GpuOnDemand& gpu_;
    const std::filesystem::path& packageURL_;
    Converting& converting_;
    BufferPool& pool_;
    const ExportEngine::CameraMaskProvider& masks_;
    const bool cutout_;
    std::atomic<std::int64_t>& framesWithoutGpu_;
    std::optional<Compositor> compositor_;
    std::vector<Slot> inFlight_;
    std::size_t next_ = 0;
    BubbleColours bubbleColours_;  // the last frame's camera bubble, often shown again
    PixelRows rows_;               // a frame finished on the CPU, where its rows lie
};

// Encoding, in frame order, with the progress reports: the encoder takes each converted
// picture on this thread, and the writer muxes what it makes beside the sound.
void encodePictures(const StageContext& c, MovieWriter& writer, const ExportEngine::ProgressCallback& progress) {
    VideoProgressMeter meter(c.plan.frameCount, now());
    while (auto frame = c.queues.encoderPictures.pop()) {
        const std::int64_t index = frame->index;
        try {
            writer.appendVideoFrame(std::move(frame->picture), index);
        } catch (const MediaError& e) {
            throw ExportError::writerFailed(e.what());
        }
        c.state.picturesWritten(index + 1);
        if (auto report = meter.frameWritten(index, now()); report && progress) progress(*report);
    }
}

// The sound, mixed and encoded at most a second ahead of the pictures and muxed beside them.
void mixSound(const StageContext& c, AudioMixer& mixer, MovieWriter& writer) {
    std::vector<float> block(4800 * AudioMixer::channels);
    for (;;) {
        const double ahead = static_cast<double>(mixer.framesRead()) / AudioMixer::sampleRate;
        if (!c.state.waitForSound(ahead, c.fps, c.cancelled)) break;
        const std::size_t n = mixer.read(block.data(), 4800);
        if (n == 0) break;
        try {
            writer.appendAudio(std::span<const float>(block.data(), n * AudioMixer::channels));
        } catch (const MediaError& e) {
            throw ExportError::writerFailed(e.what());
        }
    }
}

// Opens the movie and its encoders. The encoder's own threads start here and take this
// thread's name: for the time they are made it names them, so a profile tells them from the
// caller's work.
std::unique_ptr<MovieWriter> openMovie(const std::filesystem::path& target, const MovieWriterSettings& settings) {
    char callerName[16] = {};
    pthread_getname_np(pthread_self(), callerName, sizeof callerName);
    nameThread("qm-encoder");
    try {
        auto writer = std::make_unique<MovieWriter>(target, settings);
        nameThread(callerName);
        return writer;
    } catch (const MediaError& e) {
        nameThread(callerName);
        throw ExportError::writerFailed(e.what());
    } catch (...) {
        nameThread(callerName);
        throw;
    }
}

}  // namespace

VideoEncoding ExportEngine::videoEncoding(const ExportPlan& plan, const ExportSettings& settings) {
    const auto fps = static_cast<int>(plan.fps);
    VideoEncoding video;
    video.codec = plan.codec == ExportCodec::hevc ? VideoCodec::hevc : VideoCodec::h264;
    video.width = static_cast<int>(plan.canvas.width);
    video.height = static_cast<int>(plan.canvas.height);
    video.frameRate = fps;
    video.timeScale = fps;
    video.averageBitRate = plan.bitrate;
    video.maxKeyFrameInterval = 2 * fps;
    video.allowFrameReordering = true;
    video.speedPreset = speedPreset(settings.quality);
    // Left to itself the encoder runs about one and a half threads per core, each holding
    // whole pictures; the compositor needs the cores too, and four threads keep well ahead
    // of it while holding far fewer pictures.
    video.threads = std::min(usableCores(), 4);
    // Ahead of them one thread of the encoder plans the frame types and bit budgets, and on
    // its own it is the export's slowest stage; split in bands of picture rows across the
    // encoder's threads it keeps up.
    if (video.threads >= 4) video.lookaheadThreads = video.threads;
    return video;
}

void ExportEngine::runVideo(const std::filesystem::path& target, const ProgressCallback& progress) {
    Prepared prepared = prepareRender();
    const ExportPlan& plan = prepared.plan;
    const RenderScene& scene = *prepared.scene;
    auto& screenReader = prepared.screenReader;
    auto& cameraReader = prepared.cameraReader;
    auto& cameraFrames = prepared.cameraFrames;

    MovieWriterSettings movie;
    movie.container = MovieContainer::mpeg4;
    movie.fastStart = true;
    movie.replaceAtomically = true;
    movie.video = videoEncoding(plan, settings_);

    // The sound: the main composition without video, mixed on its own thread.
    std::unique_ptr<AudioMixer> mixer;
    if (settings_.includeAudio) {
        const BuiltComposition sound =
            CompositionBuilder::buildMain(project_, assets_->package(), assets_->manifest(), derivatives_, false);
        if (!sound.composition.tracksOfType(CompositionMediaType::audio).empty()) {
            mixer = std::make_unique<AudioMixer>(sound, audioFileSourceOpener());
            if (mixer->totalFrames() > 0) {
                movie.audio = AudioEncoding{AudioMixer::sampleRate, AudioMixer::channels, 192000};
            } else {
                mixer.reset();
            }
        }
    }

    // The chapters, stored by the writer as the video's chapter track.
    if (settings_.embedChapters) {
        std::vector<OutputChapterMark> marks;
        for (const auto& c : ChapterFormatter::outputChapters(project_.chapters, scene.mapper)) marks.push_back({c.start, c.title});
        for (const auto& c : exportChapters(marks, scene.mapper.outputDuration())) {
            movie.chapters.push_back({c.start, c.start + c.duration, c.title});
        }
    }

    if (isCancelled()) throw ExportError::cancelled();
    const HugePagesOff hugePagesOff;
    const std::unique_ptr<MovieWriter> writer = openMovie(target, movie);

    PipelineState state;
    StageQueues queues(state);
    const StageContext context{plan,
                               scene,
                               static_cast<int>(plan.canvas.width),
                               static_cast<int>(plan.canvas.height),
                               static_cast<int>(plan.fps),
                               [this] { return isCancelled(); },
                               state,
                               queues};
    const std::filesystem::path& packageURL = assets_->package().url;
    const bool cutout = project_.look.camera.cutout && static_cast<bool>(cameraMaskProvider);
    BufferPool pool(context.width, context.height);
    Converting converting(context, *writer, pool, pictureObserver);

    {
        ThreadJoiner joiner{state, {}};
        joiner.threads.emplace_back([&] {
            runStage(state, "qm-decode",
                     [&] { readSourcePictures(context, screenReader.get(), cameraReader.get(), cameraFrames); });
        });
        joiner.threads.emplace_back([&] {
            runStage(state, "qm-base", [&] { drawFirstLayers(context, prepared.context, packageURL, cutout); });
        });
        joiner.threads.emplace_back([&] {
            runStage(state, "qm-encode", [&] { encodePictures(context, *writer, progress); });
            state.picturesDone();
        });
        if (mixer) {
            joiner.threads.emplace_back([&] { runStage(state, "qm-sound", [&] { mixSound(context, *mixer, *writer); }); });
        }
        joiner.threads.emplace_back([&] {
            runStage(state, "qm-compose", [&] {
                // Made and ended on this thread, which its GPU context is current on.
                Compositing compositing(context, prepared.context, packageURL, converting, pool, cameraMaskProvider,
                                        cutout, framesWithoutGpu_);
                compositing.run();
            });
            converting.close();
        });
    }  // every stage has ended here, on every path

    if (screenReader) screenReader->cancel();
    if (cameraReader) cameraReader->cancel();
    if (auto error = state.error()) {
        writer->cancel();
        std::rethrow_exception(error);
    }
    if (isCancelled()) {
        writer->cancel();
        throw ExportError::cancelled();
    }
    // Muxing's last step: the index of every packet, put together in memory and written at
    // the front of the file, growing with the movie's length. What the stages held (the decoders
    // and their pictures, the sound files' tables, the finished pictures) goes back to the
    // system first, so that the index does not come on top of it.
    cameraFrames.reset();
    screenReader.reset();
    cameraReader.reset();
    mixer.reset();
    pool.clear();
    malloc_trim(0);
    try {
        writer->finish();
    } catch (const MediaError& e) {
        throw ExportError::writerFailed(e.what());
    }
}

}  // namespace qm
