// How close the export sheet's size estimate comes to the files the export writes: the sample
// project exported at each row of a table of formats, codecs, sizes, frame rates and
// qualities, each file's size printed beside the plan's estimate and their ratio.
// A plain measuring program: `bench_export_estimate [SECONDS] [--quick]` (the sample's 14 s
// by default; --quick leaves out the 1440p and 4K rows, which take minutes on a CPU).
#include <QGuiApplication>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "core/model/json_coding.hpp"
#include "core/model/uuid.hpp"
#include "export/export_engine.hpp"
#include "generated/sample_project.hpp"
#include "render/gpu_context.hpp"

namespace {

struct Row {
    qm::ExportFormat format;
    qm::ExportCodec codec;
    qm::ExportResolution resolution;
    int fps;
    qm::ExportQuality quality;
    bool large;  // left out by --quick
    int gifLongSide = 0;  // GIF rows: the picture's long side
};

const char* name(qm::ExportResolution r) {
    switch (r) {
        case qm::ExportResolution::p720: return "720p";
        case qm::ExportResolution::p1080: return "1080p";
        case qm::ExportResolution::p1440: return "1440p";
        case qm::ExportResolution::p2160: return "4K";
        case qm::ExportResolution::source: return "source";
    }
    return "?";
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (qm::GpuContext::shared() == nullptr) {
        std::fprintf(stderr, "bench_export_estimate: no GPU context\n");
        return 1;
    }
    bool quick = false;
    double duration = 14.0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0) {
            quick = true;
        } else {
            duration = std::max(0.5, std::atof(argv[i]));
        }
    }
    const auto folder = std::filesystem::temp_directory_path() / ("qm-bench-estimate-" + qm::Uuid::random().toString());
    std::filesystem::create_directories(folder);
    qm::DemoProjectOptions options;
    options.duration = duration;
    const qm::ProjectPackage package = qm::DemoProjectFactory::create(folder / "sample.qmproj", options);
    const auto assets = std::make_shared<const qm::RecordingAssets>(package);
    const qm::Project project = package.loadProject();

    using F = qm::ExportFormat;
    using C = qm::ExportCodec;
    using R = qm::ExportResolution;
    using Q = qm::ExportQuality;
    const std::vector<Row> rows = {
        {F::mp4, C::h264, R::p720, 30, Q::high, false},    {F::mp4, C::h264, R::p720, 60, Q::high, false},
        {F::mp4, C::h264, R::p1080, 30, Q::high, false},   {F::mp4, C::h264, R::p1080, 60, Q::high, false},
        {F::mp4, C::h264, R::p1080, 30, Q::low, false},    {F::mp4, C::h264, R::p1080, 30, Q::maximum, false},
        {F::mp4, C::hevc, R::p720, 30, Q::high, false},    {F::mp4, C::hevc, R::p1080, 30, Q::high, false},
        {F::mp4, C::hevc, R::p1080, 60, Q::high, false},   {F::mp4, C::hevc, R::p2160, 30, Q::high, true},
        {F::mp4, C::h264, R::p2160, 30, Q::high, true},    {F::mp4, C::h264, R::p1440, 60, Q::high, true},
        {F::gif, C::h264, R::p720, 15, Q::high, false, 480}, {F::gif, C::h264, R::p720, 10, Q::high, false, 480},
        {F::gif, C::h264, R::p720, 15, Q::high, false, 720}, {F::gif, C::h264, R::p720, 15, Q::high, true, 1080},
    };
    std::printf("%-4s %-5s %-6s %3s %-8s %10s %12s %12s %7s\n", "fmt", "codec", "size", "fps", "quality", "canvas",
                "estimate", "file", "error");
    for (const Row& row : rows) {
        if (quick && row.large) continue;
        qm::ExportSettings settings = project.exportDefaults;
        settings.format = row.format;
        settings.codec = row.codec;
        settings.resolution = row.resolution;
        settings.quality = row.quality;
        if (row.format == F::gif) {
            settings.gifFPS = row.fps;
            settings.gifLongSide = row.gifLongSide;
        } else {
            settings.fps = row.fps;
        }
        const qm::ExportPlan plan = qm::ExportEngine::plan(project, *assets, settings);
        const auto out = folder / (row.format == F::gif ? "out.gif" : "out.mp4");
        qm::ExportEngine engine(project, assets, settings, {}, {}, {});
        engine.run(out, {});
        const auto bytes = static_cast<double>(std::filesystem::file_size(out));
        const auto estimate = static_cast<double>(plan.estimatedBytes);
        char canvas[32];
        std::snprintf(canvas, sizeof canvas, "%.0fx%.0f", plan.canvas.width, plan.canvas.height);
        std::printf("%-4s %-5s %-6s %3d %-8s %10s %12.0f %12.0f %+6.1f%%\n", row.format == F::gif ? "gif" : "mp4",
                    row.format == F::gif ? "-" : (plan.codec == C::hevc ? "hevc" : "h264"),
                    row.format == F::gif ? "long" : name(row.resolution),
                    row.fps, qm::toString(row.quality).data(), canvas, estimate, bytes, (estimate / bytes - 1) * 100);
        std::fflush(stdout);
        std::filesystem::remove(out);
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
