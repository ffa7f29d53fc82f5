// The export sheet's size estimate against the files the export really writes, on short
// projects made like the sample: within a quarter either way.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/model/json_coding.hpp"
#include "export/export_engine.hpp"
#include "generated/sample_project.hpp"
#include "support/export_test_support.hpp"
#include "support/render_test_support.hpp"

namespace qm {
namespace {

using testing::TempFolder;

TEST(ExportEstimate, LandsWithinAQuarterOfTheWrittenFile) {
    QM_REQUIRE_GPU();
    TempFolder folder;
    DemoProjectOptions options;
    options.duration = 4.0;
    const ProjectPackage package = DemoProjectFactory::create(folder.path() / "short.qmproj", options);
    const auto assets = std::make_shared<const RecordingAssets>(package);
    const Project project = package.loadProject();

    struct Case {
        ExportFormat format;
        ExportCodec codec;
        int fps;
        std::int64_t gifLongSide;
    };
    for (const Case& c : {Case{ExportFormat::mp4, ExportCodec::h264, 30, 0}, Case{ExportFormat::mp4, ExportCodec::hevc, 30, 0},
                          Case{ExportFormat::gif, ExportCodec::h264, 15, 480}}) {
        ExportSettings settings = project.exportDefaults;
        settings.format = c.format;
        settings.codec = c.codec;
        settings.resolution = ExportResolution::p720;
        settings.quality = ExportQuality::high;
        settings.fps = c.fps;
        settings.gifFPS = c.fps;
        if (c.gifLongSide > 0) settings.gifLongSide = c.gifLongSide;
        const ExportPlan plan = ExportEngine::plan(project, *assets, settings);
        const auto out = folder.path() / (c.format == ExportFormat::gif ? "out.gif" : "out.mp4");
        ExportEngine(project, assets, settings, {}, {}, {}).run(out, {});
        const auto written = static_cast<double>(std::filesystem::file_size(out));
        const double error = static_cast<double>(plan.estimatedBytes) / written - 1;
        EXPECT_LE(std::abs(error), 0.25) << toString(c.format) << " " << toString(c.codec) << ": estimate "
                                         << plan.estimatedBytes << " bytes, file " << written << " bytes";
    }
}

}  // namespace
}  // namespace qm
