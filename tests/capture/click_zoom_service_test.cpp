// A click on a real window in a display take under a window manager, followed to the end: the
// kept project.json holds an automatic zoom on the click, and the frame the export draws in that
// zoom shows the clicked window larger than a frame before it.
#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "capture/capture_controller.hpp"
#include "capture_test_support.hpp"
#include "core/model/project.hpp"
#include "support/test_settings.hpp"
#include "support/wait.hpp"
#include "x11_test_client.hpp"

namespace qm {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t windowColour = 0x2080e0;

// How much of a frame drawn by the frame tool at `time` is the clicked window's colour.
double windowShare(const fs::path& package, double time, const fs::path& png) {
    const std::string command = std::string(std::getenv("QM_BIN_DIR")) + "/qm-frame '" + package.string() + "' " +
                                std::to_string(time) + " '" + png.string() + "' 640";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    const QImage frame(QString::fromStdString(png.string()));
    if (frame.isNull()) return 0;
    long long hits = 0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            const QRgb p = frame.pixel(x, y);
            hits += std::abs(qRed(p) - 0x20) < 24 && std::abs(qGreen(p) - 0x80) < 24 && std::abs(qBlue(p) - 0xe0) < 24;
        }
    return static_cast<double>(hits) / (static_cast<double>(frame.width()) * frame.height());
}

TEST(ClickToZoom, AClickOnAWindowBecomesTheKeptProjectsZoomAndTheExportedFrameShowsIt) {
    ASSERT_NE(std::getenv("QM_BIN_DIR"), nullptr) << "run through CTest";
    testing::ScratchFolder scratch;
    testing::X11TestClient client;
    const auto id = client.window(480, 300, 320, 200, windowColour, 1, "clicked window");
    CaptureRequest request;
    request.target = CaptureTarget::display(0);
    request.frameRate = 30;
    CaptureEnvironment env = CaptureEnvironment::standard(test::takeSettings());
    const fs::path projects = scratch.path() / "Projects";
    env.settings.projectsFolder = [projects] { return projects.string(); };
    env.settings.setActiveRecordingPath = [](const std::optional<std::string>&) {};
    env.accessibility = [] { return std::shared_ptr<Accessibility>(); };
    CaptureController controller(request, nullptr, nullptr, env);
    controller.start();
    controller.begin();
    const ProjectPackage package = controller.package();
    const auto logged = [&](CursorEvent::Kind kind) {
        return test::waitFor([&] {
            for (const auto& e : package.loadCursorLog().events)
                if (e.kind == kind && std::abs(e.x - 640.0 / 1280) < 0.01 && std::abs(e.y - 400.0 / 800) < 0.01)
                    return true;
            return false;
        });
    };
    ASSERT_EQ(std::system("xdotool mousemove 640 400"), 0);
    ASSERT_TRUE(logged(CursorEvent::Kind::move)) << "the pointer never reached the window";
    // Two seconds into the take, then the click, then three more for the zoom to play out.
    ASSERT_TRUE(test::waitFor([&] { return controller.clock().elapsed() >= 2.0; }));
    ASSERT_EQ(std::system("xdotool click 1"), 0);
    ASSERT_TRUE(logged(CursorEvent::Kind::down)) << "the click never reached the log";
    double clickedAt = 0;
    for (const auto& e : package.loadCursorLog().events)
        if (e.kind == CursorEvent::Kind::down) clickedAt = e.t;
    ASSERT_TRUE(test::waitFor([&] { return controller.clock().elapsed() >= clickedAt + 3.0; }));
    const auto kept = controller.stop();
    client.destroy(id);
    ASSERT_TRUE(kept);

    // The project as kept on disk: one automatic zoom from the click, on the clicked place.
    const Project project = kept->loadProject();
    ASSERT_FALSE(project.zooms.empty()) << "the click made no zoom";
    const ZoomSegment& zoom = project.zooms.front();
    EXPECT_EQ(zoom.origin, ZoomOrigin::clicks);
    EXPECT_EQ(zoom.mode, ZoomMode::automatic);
    EXPECT_LE(zoom.start, clickedAt);
    EXPECT_GE(zoom.end, clickedAt);
    EXPECT_NEAR(zoom.focus.x, 0.5, 0.02);
    EXPECT_NEAR(zoom.focus.y, 0.5, 0.02);

    // The export's frames: before the zoom the window is its size on the screen; inside the zoom
    // it fills much more of the picture.
    const double before = windowShare(kept->url, 0.5, scratch.path() / "before.png");
    const double zoomed = windowShare(kept->url, (zoom.start + zoom.end) / 2, scratch.path() / "zoomed.png");
    EXPECT_GT(before, 0.02) << "the window is in the picture";
    EXPECT_GT(zoomed, before * 1.5) << "before " << before << ", in the zoom " << zoomed;
    const fs::path shots = fs::path(std::getenv("QM_BIN_DIR")).parent_path() / "screenshots";
    fs::create_directories(shots);
    fs::copy_file(scratch.path() / "zoomed.png", shots / "click-zoom-exported-frame.png",
                  fs::copy_options::overwrite_existing);
}

}  // namespace
}  // namespace qm
