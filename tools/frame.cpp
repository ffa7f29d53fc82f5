// qm-frame PACKAGE TIME OUT.png [WIDTH]: renders one output frame of a project package
// through the compositor and writes it as a PNG. TIME is in output seconds; WIDTH is the
// canvas width in pixels (1280 unless given), the height following the project's aspect.
#include <QGuiApplication>
#include <QBuffer>
#include <QImage>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "analysis/camera_export_inputs.hpp"
#include "core/model/console_text.hpp"
#include "core/motion/canvas.hpp"
#include "core/package/output_target.hpp"
#include "core/package/staging_folder.hpp"
#include "export/export_checks.hpp"
#include "export/termination_signals.hpp"
#include "render/compositor.hpp"
#include "render/gpu_context.hpp"
#include "render/scene_builder.hpp"
#include "render/sequential_frame_reader.hpp"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: qm-frame PACKAGE TIME OUT.png [WIDTH]\n"
                 "Renders the output frame at TIME seconds of the project package PACKAGE and writes it\n"
                 "to OUT.png, WIDTH pixels wide (default 1280).\n");
    return 2;
}

bool parseNumber(const char* text, double& out) {
    char* end = nullptr;
    out = std::strtod(text, &end);
    return *text != '\0' && end != nullptr && *end == '\0' && std::isfinite(out);
}

// The movie frame on screen at a source time, or none (with a note) when the movie is
// missing or unreadable.
qm::PixelBufferRef movieFrame(const qm::RecordingAssets& assets, const std::optional<qm::RecordingManifest::VideoTrack>& track,
                              double sourceTime, const char* what) {
    const auto url = assets.urlForVideo(track);
    if (!url) return nullptr;
    try {
        qm::SequentialFrameReader reader(*url);
        if (auto frame = reader.frameAtOrBefore(sourceTime)) return frame->pixels;
        std::fprintf(stderr, "qm-frame: the %s movie has no frames; drawing without it.\n", what);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "qm-frame: the %s movie could not be read (%s); drawing without it.\n", what,
                     qm::consoleText(error.what()).c_str());
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything else: a termination signal from now on ends the run through its watcher.
    qm::TerminationSignals::install();
    if (argc < 4 || argc > 5) return usage();
    double time = 0, width = 1280;
    if (!parseNumber(argv[2], time) || time < 0) return usage();
    if (argc == 5 && (!parseNumber(argv[4], width) || width < 2 || width > 8192)) return usage();

    // A library that fails by crashing or by waiting for a thread it could not start (both
    // happen when memory runs out) still ends with one line and status 1.
    qm::TerminationSignals::reportFaults("qm-frame: the program stopped on a fault or could not start a thread, which "
                                         "happens when memory runs out; nothing was written.", 2);
    // A termination signal ends the run at once with its error line, the earlier picture left
    // as it was; once the new one is in place, the run finishes as it would have.
    qm::StagingFolder::watchResult(argv[3]);
    qm::TerminationSignals termination([](int signal) {
        const std::string line = std::string("qm-frame: stopped by ") + qm::TerminationSignals::name(signal) +
                                 "; nothing was written.";
        qm::TerminationSignals::endWork(line.c_str(), 2);
    });
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    try {
        const qm::ProjectPackage package{std::filesystem::path(argv[1])};
        // Checked before any work: never into the package itself.
        qm::checkOutputTarget(argv[3], {package.url});
        auto assets = std::make_shared<const qm::RecordingAssets>(package);
        qm::checkManifestAgainstMedia(*assets);
        qm::Project project = package.loadProject();
        // A recording claimed longer than its media would make the frame wait on media that
        // is not there.
        qm::fitToRecordedMedia(project, *assets);
        for (const std::string& note : qm::unreadablePictures(project, package.url)) qm::printConsoleLine("qm-frame: ", note, stderr);

        // The camera as the export draws it: following the face, the person cut out.
        auto scene = qm::SceneBuilder::build(project, assets, nullptr, {}, qm::faceTrackForExport(*assets, project));
        if (!scene) throw std::runtime_error("The scene could not be built.");

        const double ratio = qm::CanvasSpec::ratio(project.look.aspect, scene->cropAspect);
        const int w = static_cast<int>(qm::evenFloor(width));
        const int h = static_cast<int>(qm::evenFloor(width / ratio));

        const double sourceTime = scene->mapper.sourceAtOutput(time).time;
        const auto& tracks = assets->manifest().tracks;
        qm::PixelBufferRef screen = movieFrame(*assets, tracks.screen, sourceTime, "screen");
        qm::PixelBufferRef camera = movieFrame(*assets, tracks.camera, sourceTime, "camera");

        std::unique_ptr<qm::GpuContext> context = qm::GpuContext::make();
        qm::Compositor compositor(*context, qm::RenderQuality::quality, package.url);
        const auto masks = qm::personMasksForExport(project, assets);
        const qm::PixelBufferRef mask = masks ? masks->maskFor(camera) : nullptr;
        std::optional<QImage> image = compositor.renderImage(*scene, time, w, h, screen, camera, mask);
        if (!image) throw std::runtime_error("The frame could not be rendered.");
        // Encoded in memory, then written beside the target and renamed over it: a failed
        // write (a full disk) leaves the previous picture as it was.
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!image->convertToFormat(QImage::Format_RGB32).save(&buffer, "PNG")) {
            throw std::runtime_error(std::string("Could not encode the picture for ") + argv[3] + ".");
        }
        qm::writeOutputFile(argv[3], std::string_view(png.constData(), static_cast<std::size_t>(png.size())));
        std::printf("%s: %d x %d, output %.3f s (source %.3f s)\n", qm::consoleText(argv[3]).c_str(), w, h, time,
                    sourceTime);
        return 0;
    } catch (const std::exception& error) {
        qm::printConsoleLine("qm-frame: ", error.what(), stderr);
        return 1;
    }
}
