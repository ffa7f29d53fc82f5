// The whole MP4 export of the sample project at its default export settings, against a bare
// pipeline that decodes the same screen movie and encodes the same number of frames at the
// same size, frame rate, bit rate and key-frame interval with nothing drawn, and against an
// ffmpeg filter graph that makes the static base of the same composition. The ratio says
// what compositing (and the sound) adds. The runs take turns, so each round's ratios are
// taken under the same load of a shared machine. Each round also decodes and encodes the
// export's own pictures bare (what encoding that content costs), and reports the export's
// peak memory and its processor time by stage, from the names of the threads doing it.
// A plain timing program: `bench_export [ROUNDS] [SECONDS]` (1 round of the sample's 14 s
// by default). Run it under `taskset -c 0,1` for the two-core figure.
// It then exports the sample as a GIF at the project's GIF settings and reports its time,
// its size against the export plan's estimate, the bytes its pictures take, and the PSNR of
// its frames against the compositor's frames at the same size and time; `--gif-only` skips
// the MP4 part, `--mp4-only` the GIF part. `--export-only` runs the MP4 export alone each
// round (no bare pipeline, no filter graph, no GIF): its time, processor time and peak memory,
// the MD5 of the first round's video stream (to tell whether a change left it alone), and
// whether the export opened the GPU (the bench does not open it first in this mode). The
// other modes open it first and print what that took.
// `--1080p` exports at 1080p (by default the sample's own setting, the largest size its
// recording fills: 720p).
// Every round also times x264 alone: the encoder opened with the export's exact settings and
// threads, given the export's own pictures from memory (decoded from the export's file and
// converted to the encoder's colours before the timing, freed after it), flushed and its MP4
// written. Nothing can make the export faster than that on a machine without a GPU, so its
// ratio says how far the export is from the limit. The pictures are held whole while it
// runs: some 1 GB for the sample at 720p, 2.4 GB at 1080p. `--against-encoder` runs only the export
// and x264 alone each round, in turns.
// Before the rounds it times a fixed loop on every usable processor at once against one alone:
// where the processors slow each other, every ratio measures the machine as well.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <dirent.h>
#include <malloc.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_folder.hpp"
#include "platform/gpu/gpu_device.hpp"
#include "platform/media/gif_writer.hpp"
#include "platform/media/movie_writer.hpp"
#include "platform/media/video_reader.hpp"
#include "export/bounded_queue.hpp"
#include "export/export_engine.hpp"
#include "render/compositor.hpp"
#include "render/cpu_compositor.hpp"
#include "render/frame_plan.hpp"
#include "render/gpu_context.hpp"
#include "render/scene_builder.hpp"
#include "platform/media/sequential_frame_reader.hpp"
#include "generated/sample_project.hpp"

namespace {

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Processor time of the whole process (every thread, the software GPU's included): steadier
// than wall time on a machine others are using too.
double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Decodes the screen movie on one thread and encodes `frames` canvas-sized pictures (the
// decoded picture copied into the corner, the movie read again from the start when it ends).
double barePipeline(const std::filesystem::path& movie, const std::filesystem::path& out, const qm::VideoEncoding& video,
                    std::int64_t frames) {
    const auto start = std::chrono::steady_clock::now();
    qm::BoundedQueue<std::shared_ptr<const qm::PixelBuffer>> decoded(3);
    std::thread decoder([&] {
        qm::VideoReader reader(movie);
        for (std::int64_t i = 0; i < frames; ++i) {
            auto frame = reader.nextFrame();
            if (!frame) {
                reader.seek(0);
                frame = reader.nextFrame();
            }
            if (!frame || !decoded.push(frame->pixels)) break;
        }
        decoded.close();
    });
    qm::MovieWriterSettings settings;
    settings.container = qm::MovieContainer::mpeg4;
    settings.fastStart = true;
    settings.video = video;
    qm::MovieWriter writer(out, settings);
    qm::PixelBuffer canvas(video.width, video.height);
    std::int64_t i = 0;
    while (auto picture = decoded.pop()) {
        const auto& p = **picture;
        const int rows = std::min(p.height, canvas.height);
        const std::size_t bytes = static_cast<std::size_t>(std::min(p.width, canvas.width)) * 4;
        for (int y = 0; y < rows; ++y) std::memcpy(canvas.row(y), p.row(y), bytes);
        writer.appendVideoFrame(canvas, i++);
    }
    decoder.join();
    writer.finish();
    return secondsSince(start);
}

// The export's own pictures, decoded from its file and converted to the encoder's colours by
// the conversion the export uses: what x264 alone is given from memory.
std::vector<qm::VideoPicture> encoderPictures(const std::filesystem::path& movie, const qm::MovieWriterSettings& settings,
                                              const std::filesystem::path& scratch) {
    qm::MovieWriter converter(scratch, settings);
    std::vector<qm::VideoPicture> pictures;
    qm::VideoReader reader(movie);
    while (auto frame = reader.nextFrame()) pictures.push_back(converter.convertVideoFrame(*frame->pixels));
    converter.cancel();
    return pictures;
}

// x264 alone: opened with the export's settings, fed the pictures in order, flushed, its MP4
// written (the index moved in front, the file renamed into place, as the export's is).
double encoderAlone(std::vector<qm::VideoPicture> pictures, const std::filesystem::path& out,
                    const qm::MovieWriterSettings& settings) {
    const auto start = std::chrono::steady_clock::now();
    qm::MovieWriter writer(out, settings);
    std::int64_t i = 0;
    for (auto& picture : pictures) writer.appendVideoFrame(std::move(picture), i++);
    writer.finish();
    return secondsSince(start);
}

// Processor time of this process's threads while a run goes on, summed by stage: the
// export names its threads (decoding, compositing, the CPU's band helpers, encoding, the
// encoder's own threads, sound) and the software GPU names its rasteriser threads. Sampled
// every 20 ms, so threads that end before the run does still count (up to their last 20 ms).
// A sample reads each thread's processor clock (one system call) rather than its /proc stat
// file, and a thread's name only until it has kept it for a few samples: read whole, the
// files cost the run some 2 % of a core, which the bare pipeline it is compared with, not
// sampled, did not pay.
class StageSampler {
public:
    StageSampler() {
        baseline_ = read();
        thread_ = std::thread([this] {
            pthread_setname_np(pthread_self(), "bench-sampler");  // its own cost shows apart
            std::unique_lock lock(mutex_);
            while (!done_) {
                lock.unlock();
                merge(read());
                lock.lock();
                wake_.wait_for(lock, std::chrono::milliseconds(20));
            }
        });
    }
    ~StageSampler() { stop(); }

    // Seconds per stage, largest first.
    std::vector<std::pair<std::string, double>> stop() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
        merge(read());
        std::map<std::string, double> byStage;
        for (const auto& [tid, t] : latest_) {
            const auto before = baseline_.find(tid);
            const double start = before != baseline_.end() && before->second.name == t.name ? before->second.seconds : 0;
            if (tid == getpid()) continue;  // the bench's own thread, waiting
            byStage[stageOf(t.name)] += t.seconds - start;
        }
        std::vector<std::pair<std::string, double>> out(byStage.begin(), byStage.end());
        std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
        return out;
    }

private:
    struct ThreadTime {
        std::string name;
        double seconds = 0;
    };
    static std::string stageOf(const std::string& name) {
        if (name == "qm-decode") return "decoding (with conversion to BGRA)";
        if (name == "qm-compose") return "compositing thread (upload, draw calls, read-back; CPU layers not drawn ahead)";
        if (name == "qm-base") return "CPU layers drawn ahead (first band)";
        if (name == "qm-bands") return "CPU layers' band helpers";
        if (name.rfind("llvmpipe", 0) == 0) return "software GPU (shaders of the GPU's layers)";
        if (name == "qm-encode") return "encoding thread (colour conversion, encoder calls)";
        if (name == "qm-encoder") return "encoder's own threads";
        if (name == "qm-sound") return "sound (mix and AAC)";
        return "other (" + name + ")";
    }
    // The processor clock of thread `tid` of this process.
    static clockid_t threadClock(pid_t tid) {
        constexpr clockid_t perThreadSchedulerClock = 6;
        return static_cast<clockid_t>(~static_cast<unsigned>(tid) << 3) | perThreadSchedulerClock;
    }
    static std::string nameOf(int tid) {
        std::ifstream comm("/proc/self/task/" + std::to_string(tid) + "/comm");
        std::string name;
        std::getline(comm, name);
        return name;
    }
    std::map<int, ThreadTime> read() {
        std::map<int, ThreadTime> out;
        DIR* tasks = opendir("/proc/self/task");
        if (!tasks) return out;
        while (const dirent* entry = readdir(tasks)) {
            if (entry->d_name[0] == '.') continue;
            const int tid = std::atoi(entry->d_name);
            timespec t{};
            if (clock_gettime(threadClock(tid), &t) != 0) continue;  // ended meanwhile
            Named& named = names_[tid];
            // A thread's name may change once, right after it starts.
            if (named.sightings < 3) {
                const std::string name = nameOf(tid);
                if (name != named.name) named.sightings = 0;
                named.name = name;
                ++named.sightings;
            }
            out[tid] = ThreadTime{named.name, double(t.tv_sec) + double(t.tv_nsec) / 1e9};
        }
        closedir(tasks);
        return out;
    }
    void merge(const std::map<int, ThreadTime>& now) {
        std::lock_guard lock(latest_mutex_);
        for (const auto& [tid, t] : now) {
            auto& kept = latest_[tid];
            // A thread's name may change once, right after it starts.
            if (kept.name != t.name || t.seconds >= kept.seconds) kept = t;
        }
    }

    struct Named {
        std::string name;
        int sightings = 0;  // samples in a row that read this name
    };
    std::map<int, Named> names_;  // only the sampling thread (and the constructor, before it) reads these
    std::map<int, ThreadTime> baseline_, latest_;
    std::mutex latest_mutex_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::thread thread_;
};

// The process's peak resident memory since the last reset, in MB (VmHWM). Resetting makes
// the next figure the peak of what runs after it alone.
void resetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }
double statusMB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(field);
    while (std::getline(status, line)) {
        if (line.compare(0, length, field) == 0) return std::atof(line.c_str() + length) / 1024.0;
    }
    return 0;
}
double peakMemoryMB() { return statusMB("VmHWM:"); }
// Resident memory now: what the process holds before the export starts (Qt, the GPU
// driver's compiled shaders, the sample's data).
double residentMemoryMB() { return statusMB("VmRSS:"); }

// What an export is measured against from outside: one ffmpeg filter graph that makes the
// static base of the same composition (the look's gradient, the screen scaled into its
// resting place with rounded corners and a soft shadow, the round camera bubble, the
// microphone and system sound mixed) at the same size, rate, preset, bit rate and key-frame
// interval. Its masks and the shadow are drawn beforehand, as someone typing the graph would.
struct ReferenceRun {
    double seconds = 0;
    double cpuSeconds = 0;
    double peakMB = 0;
    bool ok = false;
};

struct ReferenceGraph {
    std::vector<std::string> args;
};

QImage roundedMask(int width, int height, double radius) {
    QImage image(width, height, QImage::Format_Grayscale8);
    image.fill(0);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, width, height), radius, radius);
    painter.fillPath(path, Qt::white);
    return image;
}

// Drawn as stacked rounded rectangles of low opacity: a soft edge of `blur` pixels.
QImage softShadow(int W, int H, const qm::ShadowRecord& shadow) {
    QImage image(W, H, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const int steps = 12;
    const double blur = shadow.blurRadius;
    for (int k = 0; k < steps; ++k) {
        const double grow = blur * (1.0 - 2.0 * k / steps);
        QPainterPath path;
        path.addRoundedRect(QRectF(shadow.origin[0] - grow, shadow.origin[1] - grow, shadow.size[0] + 2 * grow,
                                   shadow.size[1] + 2 * grow),
                            shadow.cornerRadius + std::max(grow, 0.0), shadow.cornerRadius + std::max(grow, 0.0));
        painter.fillPath(path, QColor(0, 0, 0, int(std::lround(255.0 * shadow.color[3] / steps))));
    }
    return image;
}

std::string hexColor(const qm::RGBA& c) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%02x%02x%02x", int(std::lround(c.r * 255)), int(std::lround(c.g * 255)),
                  int(std::lround(c.b * 255)));
    return text;
}

int even(double v) { return std::max(2, int(v) & ~1); }

ReferenceGraph referenceGraph(const qm::RenderScene& scene, const qm::RecordingAssets& assets, const qm::VideoEncoding& video,
                              std::int64_t frames, const std::filesystem::path& folder, const std::filesystem::path& out) {
    const int W = video.width, H = video.height;
    const qm::FramePlan plan = qm::planFrame(scene, 0, W, H, {}, qm::Size2{double(assets.manifest().source.pixelSize.width),
                                                                           double(assets.manifest().source.pixelSize.height)});
    const qm::Rect2 rest = plan.layout.frameRest;
    const int sw = even(rest.width), sh = even(rest.height);
    roundedMask(sw, sh, plan.layout.frameRadius).save(QString::fromStdString((folder / "screen-mask.png").string()));
    softShadow(W, H, plan.shadow).save(QString::fromStdString((folder / "shadow.png").string()));
    const auto& tracks = assets.manifest().tracks;
    const auto screen = assets.urlForVideo(tracks.screen);
    const auto camera = assets.urlForVideo(tracks.camera);
    const auto mic = assets.urlForAudio(tracks.mic);
    const auto system = assets.urlForAudio(tracks.system);

    const qm::BackgroundSettings& bg = scene.project.look.background;
    const double seconds = double(frames) / video.frameRate;
    const std::string rate = std::to_string(video.frameRate);
    std::string graph = "gradients=s=" + std::to_string(W) + "x" + std::to_string(H) + ":r=" + rate + ":d=" +
                        std::to_string(seconds) + ":c0=" + hexColor(bg.gradient.start) + ":c1=" + hexColor(bg.gradient.end) +
                        ":x0=0:y0=0:x1=" + std::to_string(W) + ":y1=" + std::to_string(H) + ":speed=0.00001[bg];";
    graph += "[1:v]loop=-1:1:0[shadow];[bg][shadow]overlay=0:0[b1];";
    graph += "[0:v]scale=" + std::to_string(sw) + ":" + std::to_string(sh) + ",format=rgba[s];[2:v]loop=-1:1:0,format=gray[sm];"
             "[s][sm]alphamerge[sr];[b1][sr]overlay=" + std::to_string(int(rest.x)) + ":" + std::to_string(int(rest.y)) + "[b2]";
    std::vector<std::string> inputs = {"-i", screen->string(), "-i", (folder / "shadow.png").string(),
                                       "-i", (folder / "screen-mask.png").string()};
    int next = 3;
    if (camera && plan.layout.camera) {
        const qm::CameraPlacement& bubble = *plan.layout.camera;
        const int side = even(std::min(bubble.rect.width, bubble.rect.height));
        roundedMask(side, side, side / 2.0).save(QString::fromStdString((folder / "camera-mask.png").string()));
        inputs.insert(inputs.end(), {"-i", camera->string(), "-i", (folder / "camera-mask.png").string()});
        graph += ";[" + std::to_string(next) + ":v]crop=ih:ih,scale=" + std::to_string(side) + ":" + std::to_string(side) +
                 ",format=rgba[c];[" + std::to_string(next + 1) + ":v]loop=-1:1:0,format=gray[cm];[c][cm]alphamerge[cr];"
                 "[b2][cr]overlay=" + std::to_string(int(bubble.rect.x)) + ":" + std::to_string(int(bubble.rect.y)) + "[b3]";
        next += 2;
    } else {
        graph += ";[b2]null[b3]";
    }
    graph += ";[b3]format=yuv420p[v]";
    int soundCount = 0;
    for (const auto& url : {mic, system}) {
        if (!url) continue;
        inputs.insert(inputs.end(), {"-i", url->string()});
        graph += ";[" + std::to_string(next++) + ":a]aformat=channel_layouts=stereo[a" + std::to_string(soundCount++) + "]";
    }
    if (soundCount > 0) {
        graph += ";";
        for (int i = 0; i < soundCount; ++i) graph += "[a" + std::to_string(i) + "]";
        graph += "amix=inputs=" + std::to_string(soundCount) + ":normalize=0[a]";
    }
    ReferenceGraph g;
    g.args = {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"};
    g.args.insert(g.args.end(), inputs.begin(), inputs.end());
    g.args.insert(g.args.end(), {"-filter_complex", graph, "-map", "[v]"});
    if (soundCount > 0) g.args.insert(g.args.end(), {"-map", "[a]", "-c:a", "aac", "-b:a", "192k"});
    g.args.insert(g.args.end(), {"-c:v", video.codec == qm::VideoCodec::hevc ? "libx265" : "libx264", "-preset",
                                 video.speedPreset, "-profile:v", "high", "-b:v", std::to_string(video.averageBitRate), "-g",
                                 std::to_string(video.maxKeyFrameInterval), "-r", rate, "-frames:v", std::to_string(frames),
                                 "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709",
                                 "-movflags", "+faststart", out.string()});
    return g;
}

// Runs the graph as the `ffmpeg` program; its time, processor time and peak memory.
ReferenceRun runReference(const ReferenceGraph& graph) {
    std::vector<char*> argv;
    for (const auto& a : graph.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ReferenceRun run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0) return run;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return run;
    run.seconds = secondsSince(start);
    run.cpuSeconds = double(usage.ru_utime.tv_sec) + usage.ru_utime.tv_usec / 1e6 + double(usage.ru_stime.tv_sec) +
                     usage.ru_stime.tv_usec / 1e6;
    run.peakMB = double(usage.ru_maxrss) / 1024.0;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// The MD5 of a movie's video packets, as the `ffmpeg` program reads them (empty when it
// cannot): equal for two exports exactly when their encoded pictures are.
std::string videoStreamMD5(const std::filesystem::path& movie, const std::filesystem::path& folder) {
    const std::filesystem::path out = folder / "video-stream.md5";
    const std::vector<std::string> args{"ffmpeg", "-v", "error", "-y", "-i", movie.string(), "-map", "0:v", "-c", "copy",
                                        "-f", "md5", out.string()};
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0) return {};
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    std::string line;
    std::getline(std::ifstream(out), line);
    return line;
}

// PSNR over the colour channels of two B, G, R, A pictures of one size.
double psnr(const std::uint8_t* a, std::size_t aStride, const std::uint8_t* b, std::size_t bStride, int width, int height) {
    double sum = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < 3; ++c) {
                const double d = static_cast<double>(a[y * aStride + x * 4 + c]) - static_cast<double>(b[y * bStride + x * 4 + c]);
                sum += d * d;
            }
        }
    }
    const double mse = sum / (3.0 * width * height);
    return mse <= 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// Exports the sample as a GIF and prints its figures.
void gifFigures(const qm::ProjectPackage& package, const std::shared_ptr<const qm::RecordingAssets>& assets,
                const qm::Project& project, const std::filesystem::path& folder, double mp4Seconds) {
    qm::ExportSettings settings = project.exportDefaults;
    settings.format = qm::ExportFormat::gif;
    const qm::ExportPlan plan = qm::ExportEngine::plan(project, *assets, settings);
    const auto gif = folder / "export.gif";
    const auto start = std::chrono::steady_clock::now();
    qm::ExportEngine engine(project, assets, settings, {}, {}, {});
    engine.run(gif, {});
    const double seconds = secondsSince(start);
    const auto bytes = static_cast<double>(std::filesystem::file_size(gif));
    const qm::GifFileInfo info = qm::inspectGif(gif);
    std::printf("gif %lld frames at %d x %d, %lld fps: export %.2f s", static_cast<long long>(plan.frameCount), info.width,
                info.height, static_cast<long long>(plan.fps), seconds);
    if (mp4Seconds > 0) std::printf(" (%.2f x the MP4 export)", seconds / mp4Seconds);
    std::printf("\n");
    std::printf("gif size %.0f bytes, %.2f x the plan's estimate of %lld bytes\n", bytes,
                bytes / static_cast<double>(plan.estimatedBytes), static_cast<long long>(plan.estimatedBytes));
    // Pictures by how much of the image they cover: a still stretch stores nothing.
    const double area = static_cast<double>(info.width) * info.height;
    int whole = 0, part = 0, small = 0;
    for (const auto& r : info.rects) {
        const double share = r.width * r.height / area;
        (share > 0.9 ? whole : share > 0.05 ? part : small) += 1;
    }
    std::printf("gif pictures %zu for %lld frames: %d whole, %d partial, %d under 5 %% of the image\n",
                info.rects.size(), static_cast<long long>(plan.frameCount), whole, part, small);

    // A still stretch: an 8-second intro card over the start, opaque until its last half
    // second. Its frames are one picture shown for as long as the card stands still.
    {
        qm::Project carded = project;
        carded.brand.introEnabled = true;
        carded.brand.introTitle = "Quarterly roadmap";
        carded.brand.introSubtitle = "A short tour";
        carded.brand.introDuration = 8;
        const auto cardGif = folder / "card.gif";
        qm::ExportEngine(carded, assets, settings, {}, {}, {}).run(cardGif, {});
        const qm::GifFileInfo card = qm::inspectGif(cardGif);
        const double cardBytes = static_cast<double>(std::filesystem::file_size(cardGif));
        std::printf("gif with an 8 s intro card: first picture shown %.2f s, %zu pictures for %lld frames, %.0f bytes "
                    "(%+.0f against the plain export)\n",
                    card.delays.empty() ? 0.0 : card.delays.front() / 100.0, card.rects.size(),
                    static_cast<long long>(plan.frameCount), cardBytes, cardBytes - bytes);
    }

    // PSNR of every fifth frame against the compositor's GIF frame at the same time.
    const auto scene = qm::SceneBuilder::build(project, assets, nullptr, {}, {});
    std::unique_ptr<qm::GpuContext> context = qm::GpuContext::make();
    qm::Compositor compositor(*context, qm::RenderQuality::quality, package.url);
    compositor.setGIF(true);
    const auto& tracks = assets->manifest().tracks;
    std::unique_ptr<qm::SequentialFrameReader> screen, camera;
    if (auto url = assets->urlForVideo(tracks.screen)) screen = std::make_unique<qm::SequentialFrameReader>(*url);
    if (auto url = assets->urlForVideo(tracks.camera)) camera = std::make_unique<qm::SequentialFrameReader>(*url);
    qm::SequentialFrameReader decoded(gif);
    double worst = 99, sum = 0;
    double worstTime = 0;
    int n = 0;
    for (std::int64_t i = 0; i < plan.frameCount; i += 5) {
        const double t = static_cast<double>(i) / static_cast<double>(plan.fps);
        const double source = scene->mapper.sourceAtOutput(t).time;
        qm::PixelBufferRef s, c;
        if (screen) if (auto f = screen->frameAtOrBefore(source)) s = f->pixels;
        if (camera) if (auto f = camera->frameAtOrBefore(source)) c = f->pixels;
        const auto reference = compositor.renderImage(*scene, t, info.width, info.height, s, c);
        const auto shown = decoded.frameAtOrBefore(t + 0.5 / static_cast<double>(plan.fps));
        if (!reference || !shown) continue;
        const QImage ref = reference->convertToFormat(QImage::Format_RGB32);
        const double value = psnr(ref.constBits(), static_cast<std::size_t>(ref.bytesPerLine()), shown->pixels->bytes.data(),
                                  shown->pixels->bytesPerRow, info.width, info.height);
        if (value < worst) worst = value, worstTime = t;
        sum += value;
        ++n;
    }
    if (n > 0) std::printf("gif psnr against the compositor: mean %.1f dB, lowest %.1f dB (at %.2f s), %d frames\n", sum / n, worst, worstTime, n);
}

// How fast each processor runs a fixed integer loop while every usable one runs it, against
// one running it alone. Below 1, the processors share more than they show (hyper-threads of a
// host, a power budget, a neighbour on the host): the more of them a run keeps busy, the slower
// each is, and a ratio between runs that keep different numbers of them busy measures the
// machine as well as the program.
double speedWithAllBusy(int processors) {
    auto spin = [](std::chrono::steady_clock::time_point start, std::uint64_t& turns) {
        std::this_thread::sleep_until(start);
        const auto end = start + std::chrono::milliseconds(300);
        std::uint64_t x = 88172645463325252ull, n = 0;
        while (std::chrono::steady_clock::now() < end) {
            for (int i = 0; i < 4096; ++i) {
                x ^= x << 13;
                x ^= x >> 7;
                x ^= x << 17;
            }
            n += 4096;
        }
        volatile std::uint64_t result = x;  // used, so the loop is not left out
        (void)result;
        turns = n;
    };
    auto mean = [&](int threads) {
        std::vector<std::uint64_t> turns(static_cast<std::size_t>(threads));
        std::vector<std::thread> pool;
        const auto start = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
        for (auto& t : turns) pool.emplace_back(spin, start, std::ref(t));
        for (auto& t : pool) t.join();
        double sum = 0;
        for (auto t : turns) sum += double(t);
        return sum / threads;
    };
    if (processors < 2) return 1.0;
    const double alone = std::max(mean(1), mean(1));
    return alone > 0 ? mean(processors) / alone : 1.0;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::vector<const char*> numbers;
    bool mp4Only = false, exportOnly = false, fullHD = false, againstEncoder = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--mp4-only") == 0) {
            mp4Only = true;
        } else if (std::strcmp(argv[i], "--against-encoder") == 0) {
            mp4Only = againstEncoder = true;
        } else if (std::strcmp(argv[i], "--export-only") == 0) {
            mp4Only = exportOnly = true;
        } else if (std::strcmp(argv[i], "--1080p") == 0) {
            fullHD = true;
        } else if (std::strcmp(argv[i], "--gif-only") != 0) {
            numbers.push_back(argv[i]);
        }
    }
    // The GPU context is made here only for the runs that compare or need it: the export alone
    // opens it itself when a frame needs it, so its peak shows whether it did.
    double gpuContextMB = 0;
    if (!exportOnly) {
        const double fileBefore = statusMB("RssFile:"), anonBefore = statusMB("RssAnon:");
        if (qm::GpuContext::shared() == nullptr) {
            std::fprintf(stderr, "bench_export: no GPU context\n");
            return 1;
        }
        gpuContextMB = statusMB("RssFile:") - fileBefore + statusMB("RssAnon:") - anonBefore;
        std::printf("making the GPU context (the driver and every shader program) took %.0f MB: %.0f MB of library code, "
                    "%.0f MB of memory\n",
                    statusMB("RssFile:") - fileBefore + statusMB("RssAnon:") - anonBefore,
                    statusMB("RssFile:") - fileBefore, statusMB("RssAnon:") - anonBefore);
    }
    const int rounds = numbers.size() > 0 ? std::max(1, std::atoi(numbers[0])) : 1;
    const double duration = numbers.size() > 1 ? std::atof(numbers[1]) : 14.0;
    const qm::BenchFolder work("qm-bench-export");
    const std::filesystem::path& folder = work.path();
    qm::DemoProjectOptions options;
    options.duration = duration > 0 ? duration : 14.0;
    const qm::ProjectPackage package = qm::DemoProjectFactory::create(folder / "sample.qmproj", options);
    const auto assets = std::make_shared<const qm::RecordingAssets>(package);
    const qm::Project project = package.loadProject();
    qm::ExportSettings settings = project.exportDefaults;
    settings.format = qm::ExportFormat::mp4;
    if (fullHD) settings.resolution = qm::ExportResolution::p1080;
    const qm::ExportPlan plan = qm::ExportEngine::plan(project, *assets, settings);
    if (std::any_of(argv + 1, argv + argc, [](const char* a) { return std::strcmp(a, "--gif-only") == 0; })) {
        gifFigures(package, assets, project, folder, 0);
        return 0;
    }

    qm::VideoEncoding video;
    video.codec = plan.codec == qm::ExportCodec::hevc ? qm::VideoCodec::hevc : qm::VideoCodec::h264;
    video.width = static_cast<int>(plan.canvas.width);
    video.height = static_cast<int>(plan.canvas.height);
    video.frameRate = static_cast<int>(plan.fps);
    video.timeScale = video.frameRate;
    video.averageBitRate = plan.bitrate;
    video.maxKeyFrameInterval = 2 * video.frameRate;
    video.allowFrameReordering = true;
    video.speedPreset = qm::ExportEngine::speedPreset(settings.quality);
    const auto screenMovie = *assets->urlForVideo(assets->manifest().tracks.screen);

    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    const int usable = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 0;
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf("machine: %u hardware threads, %d usable by this run, load %.2f %.2f %.2f\n",
                std::thread::hardware_concurrency(), usable, load[0], load[1], load[2]);
    std::printf("each processor with all %d busy runs a fixed loop at %.0f%% of one busy alone "
                "(below 100%%, the processors share more than they show and the ratios below measure the machine too)\n",
                usable, 100.0 * speedWithAllBusy(usable));
    std::printf("frames %lld at %d x %d, %lld fps, %s, preset %s\n", static_cast<long long>(plan.frameCount), video.width,
                video.height, static_cast<long long>(plan.fps), plan.codec == qm::ExportCodec::hevc ? "HEVC" : "H.264",
                video.speedPreset.c_str());
    const auto scene = qm::SceneBuilder::build(project, assets, nullptr, {}, {});
    if (!exportOnly) {
        // Which frames the compositor draws on the CPU (background, shadow and recording), by
        // the rule it applies to each frame's plan.
        const auto path = qm::compositingPathFromEnvironment();
        const bool preferred = qm::cpuPathPreferred(qm::isSoftwareRenderer(qm::GpuContext::shared()->device().renderer()));
        const qm::Size2 screenSize{double(assets->manifest().source.pixelSize.width),
                                   double(assets->manifest().source.pixelSize.height)};
        std::int64_t onCpu = 0;
        for (std::int64_t i = 0; i < plan.frameCount; ++i) {
            const auto framePlan = qm::planFrame(*scene, double(i) / double(plan.fps), video.width, video.height, {}, screenSize);
            onCpu += qm::drawsBaseOnCpu(path, preferred, framePlan) ? 1 : 0;
        }
        std::printf("renderer %s; first layers of %lld of %lld frames drawn on the CPU (QM_COMPOSITOR=%s)\n",
                    qm::GpuContext::shared()->device().renderer().c_str(), static_cast<long long>(onCpu),
                    static_cast<long long>(plan.frameCount), std::getenv("QM_COMPOSITOR") ? std::getenv("QM_COMPOSITOR") : "");
    }
    // The encoder alone, as the export's writer sets it up (no sound).
    qm::MovieWriterSettings aloneSettings;
    aloneSettings.container = qm::MovieContainer::mpeg4;
    aloneSettings.fastStart = true;
    aloneSettings.replaceAtomically = true;
    aloneSettings.video = qm::ExportEngine::videoEncoding(plan, settings);
    if (!exportOnly) std::printf("x264 alone: the export's own pictures (its file decoded and converted to the encoder's colours "
                "beforehand, held in memory), encoded with the export's settings and %d threads (%d planning), the MP4 "
                "written; no decoding, compositing, colour conversion or sound\n",
                aloneSettings.video->threads, aloneSettings.video->lookaheadThreads);
    if (!exportOnly && !againstEncoder) {
        std::printf("bare decode + encode: the screen movie decoded and converted to BGRA, copied into a blank canvas, "
                    "converted and encoded (the encoder's own thread count)\n"
                    "own pictures bare: the export's file decoded and converted to BGRA, converted and encoded the same "
                    "way\n");
    }
    const ReferenceGraph graph = referenceGraph(*scene, *assets, video, plan.frameCount, folder, folder / "reference.mp4");
    std::vector<double> ratios, cpuRatios, exportTimes, referenceRatios, peaks, ownRatios, aloneRatios, aloneCpuRatios;
    std::map<std::string, std::vector<double>> stages;
    for (int round = 0; round < rounds; ++round) {
        // The three runs go in turns, each round starting with another, so a change of load
        // favours none of them.
        std::int64_t withoutGpu = 0;
        double exportSeconds = 0, bareSeconds = 0, exportCPU = 0, bareCPU = 0, peak = 0, ownSeconds = 0, ownCPUSeconds = 0,
               resident = 0, barePeak = 0, aloneSeconds = 0, aloneCPU = 0;
        ReferenceRun reference;
        auto runExport = [&] {
            resetPeakMemory();
            resident = residentMemoryMB();
            StageSampler sampler;
            const auto start = std::chrono::steady_clock::now();
            const double cpu = cpuSeconds();
            qm::ExportEngine engine(project, assets, settings, {}, {}, {});
            engine.run(folder / "export.mp4", {});
            exportSeconds = secondsSince(start);
            withoutGpu = engine.framesWithoutGpu();
            exportCPU = cpuSeconds() - cpu;
            peak = peakMemoryMB();
            for (const auto& [stage, seconds] : sampler.stop()) stages[stage].push_back(seconds);
            if (exportOnly || againstEncoder) return;
            // The same pictures decoded and encoded bare: what encoding this content costs.
            const double ownCPU = cpuSeconds();
            ownSeconds = barePipeline(folder / "export.mp4", folder / "own.mp4", video, plan.frameCount);
            ownCPUSeconds = cpuSeconds() - ownCPU;
        };
        auto runBare = [&] {
            resetPeakMemory();
            const double before = residentMemoryMB();
            const double cpu = cpuSeconds();
            bareSeconds = barePipeline(screenMovie, folder / "bare.mp4", video, plan.frameCount);
            bareCPU = cpuSeconds() - cpu;
            barePeak = peakMemoryMB() - before;
        };
        auto runGraph = [&] { reference = runReference(graph); };
        auto runAlone = [&] {
            std::vector<qm::VideoPicture> pictures =
                encoderPictures(folder / "export.mp4", aloneSettings, folder / "converter.mp4");
            const double cpu = cpuSeconds();
            aloneSeconds = encoderAlone(std::move(pictures), folder / "alone.mp4", aloneSettings);
            aloneCPU = cpuSeconds() - cpu;
            // The pictures (some 1 GB at 720p, 2.4 GB at 1080p) go back to the system, so an
            // export after this run starts from what it would hold without it.
            malloc_trim(0);
        };
        auto reportAlone = [&] {
            aloneRatios.push_back(exportSeconds / aloneSeconds);
            aloneCpuRatios.push_back(exportCPU / aloneCPU);
            std::printf("         x264 alone on the export's own pictures %.2f s (%.1f frames/s, %.1f s CPU): ratio %.2f, "
                        "CPU ratio %.2f\n",
                        aloneSeconds, static_cast<double>(plan.frameCount) / aloneSeconds, aloneCPU, aloneRatios.back(),
                        aloneCpuRatios.back());
        };
        if (againstEncoder) {
            // The export first in odd rounds, x264 alone first in even ones (after the first,
            // which needs the export's file).
            if (round % 2 == 0) {
                runExport();
                runAlone();
            } else {
                runAlone();
                runExport();
            }
            exportTimes.push_back(exportSeconds);
            peaks.push_back(peak);
            std::printf("round %d: export %.2f s (%.1f frames/s, %.1f s CPU, peak %.0f MB from %.0f MB)\n", round + 1,
                        exportSeconds, static_cast<double>(plan.frameCount) / exportSeconds, exportCPU, peak, resident);
            reportAlone();
            std::fflush(stdout);
            continue;
        }
        if (exportOnly) {
            runExport();
            exportTimes.push_back(exportSeconds);
            peaks.push_back(peak);
            std::printf("round %d: export %.2f s (%.1f frames/s, %.1f s CPU, peak %.0f MB from %.0f MB, %.0f MB after)\n",
                        round + 1, exportSeconds, static_cast<double>(plan.frameCount) / exportSeconds, exportCPU, peak,
                        resident, residentMemoryMB());
            if (round == 0) {
                const qm::gpu::Device* gpu = qm::gpu::Device::opened();
                std::printf("the export %s\n", gpu ? ("opened the GPU: " + gpu->renderer()).c_str() : "left the GPU closed");
                const std::string md5 = videoStreamMD5(folder / "export.mp4", folder);
                std::printf("video stream of the first round's export: %s\n", md5.empty() ? "(no ffmpeg)" : md5.c_str());
            }
            std::printf("         frames finished on the CPU, with no GPU pass: %lld of %lld\n",
                        static_cast<long long>(withoutGpu), static_cast<long long>(plan.frameCount));
            std::fflush(stdout);
            continue;
        }
        // x264 alone needs the export's file, so the first round starts with the export.
        const std::function<void()> runs[4] = {runExport, runBare, runGraph, runAlone};
        for (int k = 0; k < 4; ++k) runs[(round + k) % 4]();
        exportTimes.push_back(exportSeconds);
        ratios.push_back(exportSeconds / bareSeconds);
        cpuRatios.push_back(exportCPU / bareCPU);
        peaks.push_back(peak);
        std::printf("round %d: export %.2f s (%.1f frames/s, %.1f s CPU, peak %.0f MB from %.0f MB), bare decode + encode "
                    "%.2f s (%.1f frames/s, %.1f s CPU, %.0f MB over what was held), ratio %.2f, CPU ratio %.2f\n",
                    round + 1, exportSeconds, static_cast<double>(plan.frameCount) / exportSeconds, exportCPU, peak, resident,
                    bareSeconds, static_cast<double>(plan.frameCount) / bareSeconds, bareCPU, barePeak, ratios.back(),
                    cpuRatios.back());
        std::printf("         frames finished on the CPU, with no GPU pass: %lld of %lld\n",
                    static_cast<long long>(withoutGpu), static_cast<long long>(plan.frameCount));
        ownRatios.push_back(exportSeconds / ownSeconds);
        std::printf("         the export's own pictures decoded and encoded bare %.2f s (%.1f s CPU): ratio %.2f\n",
                    ownSeconds, ownCPUSeconds, ownRatios.back());
        reportAlone();
        if (reference.ok) {
            referenceRatios.push_back(reference.seconds / exportSeconds);
            std::printf("         ffmpeg filter graph %.2f s (%.1f s CPU, peak %.0f MB): the export is %.2f x as fast\n",
                        reference.seconds, reference.cpuSeconds, reference.peakMB, referenceRatios.back());
        } else {
            std::printf("         ffmpeg filter graph: did not run (is ffmpeg installed?)\n");
        }
        std::fflush(stdout);
    }
    auto median = [](std::vector<double> values) {
        if (values.empty()) return 0.0;
        std::sort(values.begin(), values.end());
        const std::size_t n = values.size();
        return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    };
    if (!exportOnly) {
        std::printf("ratio against x264 alone on the export's own pictures %.2f, CPU ratio %.2f (medians of %d)\n",
                    median(aloneRatios), median(aloneCpuRatios), rounds);
    }
    if (!exportOnly && !againstEncoder) {
        std::printf("ratio %.2f, CPU ratio %.2f, %.2f x as fast as the filter graph, peak memory %.0f MB (medians of %d)\n",
                    median(ratios), median(cpuRatios), median(referenceRatios), median(peaks), rounds);
        std::printf("ratio against the export's own pictures decoded and encoded bare %.2f\n", median(ownRatios));
    }
    // Later rounds start from memory the process kept from the earlier ones (freed pictures
    // stay in the allocator's per-thread pools), so only the first is an export's own peak;
    // without --export-only the process also holds the GPU context the comparisons need.
    if (!peaks.empty() && exportOnly) {
        std::printf("peak memory of the first round's export, in a fresh process: %.0f MB\n", peaks.front());
    } else if (!peaks.empty()) {
        std::printf("peak memory of the first round's export: %.0f MB, with the bench's GPU context (%.0f MB) held "
                    "beside it (--export-only gives an export's own)\n",
                    peaks.front(), gpuContextMB);
    }
    std::printf("processor time of the export by stage (medians, seconds):\n");
    std::vector<std::pair<double, std::string>> byTime;
    for (const auto& [stage, values] : stages) byTime.push_back({median(values), stage});
    std::sort(byTime.rbegin(), byTime.rend());
    for (const auto& [seconds, stage] : byTime) std::printf("  %6.1f  %s\n", seconds, stage.c_str());
    if (!mp4Only) gifFigures(package, assets, project, folder, median(exportTimes));
    return 0;
}
