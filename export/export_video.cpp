// The MPEG-4 path of the export engine. Decoding, compositing and encoding run on their own
// threads joined by small queues, so each works while the others do, and the sound is mixed
// and encoded on a fourth, paced to stay close to the pictures; frames reach the encoder in
// exact order.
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
// is touched, so pictures rounded up to 2 MB each held some 25 MB more at 1080p; what is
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
// (up to twice the largest picture at its top, and any hole below) for the whole export:
// some 20-30 MB at the peak of a 1080p export.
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
    // of it while holding a hundred megabytes less at 1080p on 8 cores.
    video.threads = std::min(usableCores(), 4);
    // Ahead of them one thread of the encoder plans the frame types and bit budgets, and on
    // its own it was the export's slowest stage (busy for three quarters of a 1080p export on
    // 8 cores); split in bands of picture rows across the encoder's threads it keeps up.
    if (video.threads >= 4) video.lookaheadThreads = video.threads;
    return video;
}

void ExportEngine::runVideo(const std::filesystem::path& target, const ProgressCallback& progress) {
    const ExportPlan plan = ExportEngine::plan(project_, *assets_, settings_);
    const Prepared prepared = prepareRender();
    const RenderScene& scene = *prepared.scene;
    std::unique_ptr<SequentialFrameReader> screenReader, cameraReader;
    std::optional<ComposedFrames> cameraFrames;
    openReaders(screenReader, cameraReader, cameraFrames);

    const int width = static_cast<int>(plan.canvas.width);
    const int height = static_cast<int>(plan.canvas.height);
    const auto fps = static_cast<int>(plan.fps);

    MovieWriterSettings ws;
    ws.container = MovieContainer::mpeg4;
    ws.fastStart = true;
    ws.replaceAtomically = true;
    ws.video = videoEncoding(plan, settings_);

    // The sound: the main composition without video, mixed on its own thread.
    std::unique_ptr<AudioMixer> mixer;
    if (settings_.includeAudio) {
        const BuiltComposition sound =
            CompositionBuilder::buildMain(project_, assets_->package(), assets_->manifest(), derivatives_, false);
        if (!sound.composition.tracksOfType(CompositionMediaType::audio).empty()) {
            mixer = std::make_unique<AudioMixer>(sound, audioFileSourceOpener());
            if (mixer->totalFrames() > 0) {
                ws.audio = AudioEncoding{AudioMixer::sampleRate, AudioMixer::channels, 192000};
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
            ws.chapters.push_back({c.start, c.start + c.duration, c.title});
        }
    }

    if (isCancelled()) throw ExportError::cancelled();
    const HugePagesOff hugePagesOff;
    std::unique_ptr<MovieWriter> writer;
    try {
        // The encoder's own threads start here and take this thread's name: for the time
        // they are made it names them, so a profile tells them from the caller's work.
        char callerName[16] = {};
        pthread_getname_np(pthread_self(), callerName, sizeof callerName);
        nameThread("qm-encoder");
        try {
            writer = std::make_unique<MovieWriter>(target, ws);
        } catch (...) {
            nameThread(callerName);
            throw;
        }
        nameThread(callerName);
    } catch (const MediaError& e) {
        throw ExportError::writerFailed(e.what());
    }

    // Each place in a queue holds whole pictures (a screen picture and a camera picture, the
    // CPU's layers, a finished frame converted for the encoder); these depths keep every
    // stage busy (as fast as about twice as deep in side-by-side runs) while holding some
    // 20 MB less at 720p. The decoder is far ahead of the stages after it, so one decoded
    // frame waiting is enough.
    BoundedQueue<DecodedFrame> decoded(1);
    BoundedQueue<DecodedFrame> based(1);
    BoundedQueue<ConvertedFrame> rendered(1);
    BufferPool pool(width, height);
    PipelineState state;
    state.onStop([&] { decoded.abort(); });
    state.onStop([&] { based.abort(); });
    state.onStop([&] { rendered.abort(); });
    auto cancelled = [this] { return isCancelled(); };
    const bool cutout = project_.look.camera.cutout && static_cast<bool>(cameraMaskProvider);

    {
        ThreadJoiner joiner{state, {}};

        // Decoding: the screen frame on screen at each frame's source time, and the camera's picture
        // at its output time.
        joiner.threads.emplace_back([&] {
            nameThread("qm-decode");
            try {
                for (std::int64_t i = 0; i < plan.frameCount && !state.stopped(); ++i) {
                    if (cancelled()) {
                        state.stop();
                        break;
                    }
                    DecodedFrame frame;
                    frame.index = i;
                    frame.time = static_cast<double>(i) / fps;
                    const double source = scene.mapper.sourceAtOutput(frame.time).time;
                    if (screenReader) {
                        if (auto f = screenReader->frameAtOrBefore(source)) frame.screen = f->pixels;
                    }
                    if (cameraReader) frame.camera = cameraFrames->at(*cameraReader, frame.time);
                    // This thread waits for the others most of the time: it can spare the
                    // few milliseconds a trim takes.
                    if (i % kPicturesBetweenTrims == 0) malloc_trim(0);
                    if (!decoded.push(std::move(frame))) break;
                }
                decoded.close();
            } catch (...) {
                state.fail(std::current_exception());
            }
        });

        // The first layers of the frames the CPU draws, a frame or two ahead of the GPU's
        // layers above them: the bands of the next frame run while the compositing thread
        // uploads, draws and reads back this one. The compositor takes them when they are the
        // layers it would draw, and draws its own otherwise. When the CPU can draw every layer
        // above them too (cursor, click rings, callouts, keystroke labels, captions, brand
        // overlays), they are planned here, and the compositing thread finishes the frame on
        // the CPU with no GPU pass.
        joiner.threads.emplace_back([&] {
            nameThread("qm-base");
            try {
                const bool cpuPreferred = cpuPathPreferred(softwareGpu(prepared.context));
                const CompositingPath path = compositingPathFromEnvironment();
                const FrameSettings frameSettings{RenderQuality::quality, false, false};
                const BackgroundSettings& background = scene.project.look.background;
                BackgroundProvider backgrounds(assets_->package().url);
                // Its bands leave two cores to the compositing thread's upload and draws, the
                // software GPU and the encoder (sooner on 6 cores than bands on all of them).
                CpuBaseFrames bases(std::max(usableCores() - 2, 2));
                UpperLayers upper(SpriteTarget::cpu);
                while (auto frame = decoded.pop()) {
                    const PixelBufferRef& screen = frame->screen;
                    if (screen && screen->width > 0 && screen->height > 0 &&
                        screen->bytes.size() >= screen->bytesPerRow * std::size_t(screen->height)) {
                        const FramePlan plan = planFrame(scene, frame->time, width, height, frameSettings,
                                                         Size2{double(screen->width), double(screen->height)});
                        if (drawsBaseOnCpu(path, cpuPreferred, plan)) {
                            // The camera bubble, when the CPU can draw it (the person cut out
                            // along a mask cannot be). A frame the CPU finishes has it drawn
                            // there with the layers above, so its first layers need no second
                            // picture with the bubble over them (some 20 MB at 1080p). Other
                            // frames have it with their first layers, or, where the cursor, a
                            // ring or a callout comes near it, drawn by the GPU.
                            const std::optional<CpuBubble> bubble = cpuBubbleFor(scene, plan, frame->camera, cutout);
                            const bool cameraShown = plan.layout.camera && frame->camera;
                            std::optional<CpuUpperLayers> above =
                                cpuUpperLayers(upper, scene, plan, frame->time, backgrounds, bubble, cameraShown);
                            frame->base = bases.draw(plan, background, backgrounds.image(background, width, height),
                                                     screen, above ? std::nullopt : bubble);
                            frame->base->upper = std::move(above);
                        }
                    }
                    if (!based.push(std::move(*frame))) break;
                }
                based.close();
            } catch (...) {
                state.fail(std::current_exception());
            }
        });

        // Encoding, in frame order, with the progress reports. The frames come converted: the
        // encoder takes each on this thread, and the conversion (some 3 ms a frame at 1080p)
        // runs on the compositing thread, which has the time to spare, instead of on top.
        joiner.threads.emplace_back([&] {
            nameThread("qm-encode");
            try {
                VideoProgressMeter meter(plan.frameCount, now());
                while (auto frame = rendered.pop()) {
                    const std::int64_t index = frame->index;
                    try {
                        writer->appendVideoFrame(std::move(frame->picture), index);
                    } catch (const MediaError& e) {
                        throw ExportError::writerFailed(e.what());
                    }
                    state.picturesWritten(index + 1);
                    if (auto report = meter.frameWritten(index, now()); report && progress) progress(*report);
                }
            } catch (...) {
                state.fail(std::current_exception());
            }
            state.picturesDone();
        });

        // The sound, at most a second ahead of the pictures.
        if (mixer) {
            joiner.threads.emplace_back([&] {
                nameThread("qm-sound");
                try {
                    std::vector<float> block(4800 * AudioMixer::channels);
                    for (;;) {
                        const double ahead = static_cast<double>(mixer->framesRead()) / AudioMixer::sampleRate;
                        if (!state.waitForSound(ahead, fps, cancelled)) break;
                        const std::size_t n = mixer->read(block.data(), 4800);
                        if (n == 0) break;
                        try {
                            writer->appendAudio(std::span<const float>(block.data(), n * AudioMixer::channels));
                        } catch (const MediaError& e) {
                            throw ExportError::writerFailed(e.what());
                        }
                    }
                } catch (...) {
                    state.fail(std::current_exception());
                }
            });
        }

        // Compositing, on one thread: a software GPU draws one scene at a time for the whole
        // process (a second context only waits behind the first) and has finished a frame by
        // the time it is read, so one frame in flight is all it uses, read straight into the
        // encoder's picture (a read-back buffer would only hold a third copy of it); a
        // hardware one is kept busy by two frames in flight, each read back without waiting
        // while the next is drawn, with the decoding and encoding running beside it.
        joiner.threads.emplace_back([&] {
            nameThread("qm-compose");
            try {
                struct Slot {
                    std::optional<gpu::Texture> target;
                    std::optional<gpu::PendingReadback> readback;  // none with a software GPU
                    std::int64_t index = -1;  // the frame being read back, or -1
                };
                // The compositor and its frames in flight, made for the first frame the CPU
                // does not finish: an export it finishes whole never opens the GPU.
                std::optional<Compositor> compositor;
                std::vector<Slot> inFlight;
                auto openGpu = [&] {
                    compositor.emplace(*prepared.context, RenderQuality::quality, assets_->package().url);
                    const bool software = isSoftwareRenderer(prepared.context->device().renderer());
                    inFlight = std::vector<Slot>(software ? 1 : 2);
                    try {
                        for (Slot& slot : inFlight) {
                            slot.target.emplace(width, height, prepared.context->colorFormat());
                            if (!software) slot.readback.emplace(width, height);
                        }
                    } catch (const gpu::GpuError&) {
                        throw gpuStepFailed("Could not create a frame buffer.");
                    }
                };
                // A finished picture converted for the encoder.
                auto convert = [&](const auto& picture) {
                    try {
                        return writer->convertVideoFrame(picture);
                    } catch (const MediaError& e) {
                        throw ExportError::writerFailed(e.what());
                    }
                };
                // Converts a finished frame for the encoder and queues it; its picture goes
                // back to the pool. False once the pipeline has stopped.
                auto hand = [&](RenderedFrame frame) {
                    if (pictureObserver) pictureObserver(frame.index, *frame.pixels);
                    VideoPicture picture = convert(*frame.pixels);
                    pool.give(std::move(frame.pixels));
                    return rendered.push({frame.index, std::move(picture)});
                };
                // Hands the frame of a slot to the encoder; false once the pipeline has stopped.
                auto deliver = [&](Slot& slot) {
                    auto pixels = pool.take();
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
                    return hand({index, std::move(pixels)});
                };
                std::size_t next = 0;
                bool open = true;
                framesWithoutGpu_.store(0);
                BubbleColours bubbleColours;  // the last frame's camera bubble, often shown again
                PixelRows rows;  // a frame finished on the CPU, where its rows lie
                while (auto frame = based.pop()) {
                    if (cancelled()) {
                        state.stop();
                        open = false;
                        break;
                    }
                    if (frame->base && frame->base->upper) {
                        // Every layer on the CPU: finished here, while the next frame's first
                        // layers are drawn, and handed to the encoder after the frames still in
                        // flight.
                        RenderedFrame finished{frame->index, pool.take()};
                        // Unless the pictures are watched, the rows no upper layer reaches
                        // are converted from the first layers' picture as they are.
                        const bool done = pictureObserver
                                              ? finishOnCpu(*frame->base, *finished.pixels, &bubbleColours)
                                              : finishOnCpu(*frame->base, *finished.pixels, rows, &bubbleColours);
                        if (done) {
                            std::optional<VideoPicture> picture;
                            if (!pictureObserver) picture.emplace(convert(rows));
                            frame.reset();
                            for (std::size_t k = 0; k < inFlight.size() && open; ++k) {
                                Slot& pending = inFlight[(next + k) % inFlight.size()];
                                if (pending.index >= 0) open = deliver(pending);
                            }
                            framesWithoutGpu_.fetch_add(1);
                            if (open && picture) {
                                pool.give(std::move(finished.pixels));
                                open = rendered.push({finished.index, std::move(*picture)});
                            } else if (open) {
                                open = hand(std::move(finished));
                            }
                            if (!open) break;
                            continue;
                        }
                        pool.give(std::move(finished.pixels));
                    }
                    if (!compositor) openGpu();
                    PixelBufferRef mask;
                    if (cutout && frame->camera) mask = cameraMaskProvider(frame->camera);
                    Slot& slot = inFlight[next];
                    try {
                        if (!compositor->render(*slot.target, scene, frame->time, frame->screen, frame->camera, mask,
                                               frame->base ? &*frame->base : nullptr)) {
                            throw gpuStepFailed(compositor->lastError());
                        }
                        if (slot.readback) slot.readback->start(*slot.target);
                    } catch (const gpu::GpuError& e) {
                        throw gpuStepFailed(e.what());
                    }
                    slot.index = frame->index;
                    // The decoded pictures go back to the reader's pool before the frame waits
                    // for the encoder.
                    frame.reset();
                    next = (next + 1) % inFlight.size();
                    // The previous frame, drawn while this one was being set up (with one
                    // frame in flight, this one).
                    if (inFlight[next].index >= 0 && !deliver(inFlight[next])) {
                        open = false;
                        break;
                    }
                }
                // The last frame, still in flight.
                for (Slot& slot : inFlight) {
                    if (open && slot.index >= 0 && !state.stopped()) open = deliver(slot);
                }
            } catch (...) {
                state.fail(std::current_exception());
            }
            rendered.close();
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
    try {
        writer->finish();
    } catch (const MediaError& e) {
        throw ExportError::writerFailed(e.what());
    }
}

}  // namespace qm
