// The whole MP4 export of the sample project at its default export settings, against a bare
// pipeline that decodes the same screen movie and encodes the same number of frames at the
// same size, frame rate, bit rate and key-frame interval with nothing drawn. The ratio says
// what compositing (and the sound) adds. The two runs alternate, so each round's ratio is
// taken under the same load of a shared machine.
// A plain timing program: `bench_export [ROUNDS] [SECONDS]` (1 round of the sample's 14 s
// by default). Run it under `taskset -c 0,1` for the two-core figure.
#include <QGuiApplication>

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "core/model/uuid.hpp"
#include "platform/media/movie_writer.hpp"
#include "platform/media/video_reader.hpp"
#include "export/bounded_queue.hpp"
#include "export/export_engine.hpp"
#include "render/gpu_context.hpp"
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

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (qm::GpuContext::shared() == nullptr) {
        std::fprintf(stderr, "bench_export: no GPU context\n");
        return 1;
    }
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
    const double duration = argc > 2 ? std::atof(argv[2]) : 14.0;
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
    std::vector<double> ratios, cpuRatios;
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
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
