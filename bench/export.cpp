// The whole MP4 export of the sample project at its default export settings, against a bare
// pipeline that decodes the same screen movie and encodes the same number of frames at the
// same size, frame rate, bit rate and key-frame interval with nothing drawn. The ratio says
// what compositing (and the sound) adds. The two runs alternate, so each round's ratio is
// taken under the same load of a shared machine.
// A plain timing program: `bench_export [ROUNDS] [SECONDS]` (1 round of the sample's 14 s
// by default). Run it under `taskset -c 0,1` for the two-core figure.
// It then exports the sample as a GIF at the project's GIF settings and reports its time,
// its size against the export plan's estimate, the bytes its pictures take, and the PSNR of
// its frames against the compositor's frames at the same size and time; `--gif-only` skips
// the MP4 part.
#include <QGuiApplication>
#include <QImage>

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "core/model/uuid.hpp"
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
#include "render/sequential_frame_reader.hpp"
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

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (qm::GpuContext::shared() == nullptr) {
        std::fprintf(stderr, "bench_export: no GPU context\n");
        return 1;
    }
    std::vector<const char*> numbers;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--gif-only") != 0) numbers.push_back(argv[i]);
    }
    const int rounds = numbers.size() > 0 ? std::max(1, std::atoi(numbers[0])) : 1;
    const double duration = numbers.size() > 1 ? std::atof(numbers[1]) : 14.0;
    const auto folder = std::filesystem::temp_directory_path() / ("qm-bench-export-" + qm::Uuid::random().toString());
    std::filesystem::create_directories(folder);
    qm::DemoProjectOptions options;
    options.duration = duration > 0 ? duration : 14.0;
    const qm::ProjectPackage package = qm::DemoProjectFactory::create(folder / "sample.qmproj", options);
    const auto assets = std::make_shared<const qm::RecordingAssets>(package);
    const qm::Project project = package.loadProject();
    qm::ExportSettings settings = project.exportDefaults;
    settings.format = qm::ExportFormat::mp4;
    const qm::ExportPlan plan = qm::ExportEngine::plan(project, *assets, settings);
    if (std::any_of(argv + 1, argv + argc, [](const char* a) { return std::strcmp(a, "--gif-only") == 0; })) {
        gifFigures(package, assets, project, folder, 0);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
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
    std::printf("frames %lld at %d x %d, %lld fps, %s, preset %s, %u hardware threads, %d usable\n",
                static_cast<long long>(plan.frameCount), video.width, video.height, static_cast<long long>(plan.fps),
                plan.codec == qm::ExportCodec::hevc ? "HEVC" : "H.264", video.speedPreset.c_str(),
                std::thread::hardware_concurrency(), usable);
    {
        // Which frames the compositor draws on the CPU (background, shadow and recording), by
        // the rule it applies to each frame's plan.
        const auto scene = qm::SceneBuilder::build(project, assets, nullptr, {}, {});
        const auto path = qm::compositingPathFromEnvironment();
        const bool software = qm::cpuPathPreferred(qm::isSoftwareRenderer(qm::GpuContext::shared()->device().renderer()),
                                                   qm::usableCoreCount());
        const qm::Size2 screenSize{double(assets->manifest().source.pixelSize.width),
                                   double(assets->manifest().source.pixelSize.height)};
        std::int64_t onCpu = 0;
        for (std::int64_t i = 0; i < plan.frameCount; ++i) {
            const auto framePlan = qm::planFrame(*scene, double(i) / double(plan.fps), video.width, video.height, {}, screenSize);
            onCpu += qm::drawsBaseOnCpu(path, software, framePlan) ? 1 : 0;
        }
        std::printf("renderer %s; first layers of %lld of %lld frames drawn on the CPU (QM_COMPOSITOR=%s)\n",
                    qm::GpuContext::shared()->device().renderer().c_str(), static_cast<long long>(onCpu),
                    static_cast<long long>(plan.frameCount), std::getenv("QM_COMPOSITOR") ? std::getenv("QM_COMPOSITOR") : "");
    }
    std::vector<double> ratios, cpuRatios, exportTimes;
    for (int round = 0; round < rounds; ++round) {
        // Alternate which run goes first, so a change of load favours neither.
        double exportSeconds = 0, bareSeconds = 0, exportCPU = 0, bareCPU = 0;
        auto runExport = [&] {
            const auto start = std::chrono::steady_clock::now();
            const double cpu = cpuSeconds();
            qm::ExportEngine engine(project, assets, settings, {}, {}, {});
            engine.run(folder / "export.mp4", {});
            exportSeconds = secondsSince(start);
            exportCPU = cpuSeconds() - cpu;
        };
        auto runBare = [&] {
            const double cpu = cpuSeconds();
            bareSeconds = barePipeline(screenMovie, folder / "bare.mp4", video, plan.frameCount);
            bareCPU = cpuSeconds() - cpu;
        };
        if (round % 2 == 0) {
            runExport();
            runBare();
        } else {
            runBare();
            runExport();
        }
        exportTimes.push_back(exportSeconds);
        ratios.push_back(exportSeconds / bareSeconds);
        cpuRatios.push_back(exportCPU / bareCPU);
        std::printf("round %d: export %.2f s (%.1f frames/s, %.1f s CPU), bare decode + encode %.2f s (%.1f frames/s, "
                    "%.1f s CPU), ratio %.2f, CPU ratio %.2f\n",
                    round + 1, exportSeconds, static_cast<double>(plan.frameCount) / exportSeconds, exportCPU, bareSeconds,
                    static_cast<double>(plan.frameCount) / bareSeconds, bareCPU, ratios.back(), cpuRatios.back());
        std::fflush(stdout);
    }
    auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        const std::size_t n = values.size();
        return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    };
    std::printf("ratio %.2f, CPU ratio %.2f (medians of %d)\n", median(ratios), median(cpuRatios), rounds);
    gifFigures(package, assets, project, folder, median(exportTimes));
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
