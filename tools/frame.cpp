// qm-frame PACKAGE TIME OUT.png [WIDTH]: renders one output frame of a project package
// through the compositor and writes it as a PNG. TIME is in output seconds; WIDTH is the
// canvas width in pixels (1280 unless given), the height following the project's aspect.
#include <QGuiApplication>
#include <QBuffer>
#include <QImage>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "analysis/camera_export_inputs.hpp"
#include "cli/programs.hpp"
#include "core/model/console_text.hpp"
#include "core/motion/canvas.hpp"
#include "core/package/output_target.hpp"
#include "core/package/staging_folder.hpp"
#include "export/export_checks.hpp"
#include "export/termination_signals.hpp"
#include "render/compositor.hpp"
#include "render/gpu_context.hpp"
#include "render/scene_builder.hpp"
#include "platform/media/sequential_frame_reader.hpp"

namespace {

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

// Seconds with three decimals in the C locale's form, whatever the user's locale.
std::string seconds(double value) {
    char text[64];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 3);
    return error == std::errc() ? std::string(text, end) : std::string("?");
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything else: a termination signal from now on ends the run through its watcher.
    qm::TerminationSignals::install();
    const qm::cli::Outcome read = qm::cli::read(qm::cli::frameProgram(), argc, argv);
    if (read.reply) {
        std::fputs(read.reply->text.c_str(), read.reply->toStandardError ? stderr : stdout);
        return read.reply->status;
    }
    // The reader accepted TIME and WIDTH as numbers in their ranges.
    const std::vector<std::string>& arguments = read.line->arguments();
    const double time = std::strtod(arguments[1].c_str(), nullptr);
    const double width = arguments.size() > 3 ? std::strtod(arguments[3].c_str(), nullptr) : 1280;
    const std::string out = arguments[2];

    // A library that fails by crashing or by waiting for a thread it could not start (both
    // happen when memory runs out) still ends with one line and status 1.
    qm::TerminationSignals::reportFaults("qm-frame: the program stopped on a fault or could not start a thread, which "
                                         "happens when memory runs out; nothing was written.", 2);
    // A termination signal ends the run at once with its error line, the earlier picture left
    // as it was; once the new one is in place, the run finishes as it would have.
    qm::StagingFolder::watchResult(out);
    qm::TerminationSignals termination([](int signal) {
        const std::string line = std::string("qm-frame: stopped by ") + qm::TerminationSignals::name(signal) +
                                 "; nothing was written.";
        qm::TerminationSignals::endWork(line.c_str(), 2);
    });
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    try {
        const qm::ProjectPackage package{std::filesystem::path(arguments[0])};
        // Checked before any work: never into the package itself.
        qm::checkOutputTarget(out, {package.url});
        auto assets = std::make_shared<const qm::RecordingAssets>(package);
        qm::checkManifestAgainstMedia(*assets);
        qm::Project project = package.loadProject();
        // A recording claimed longer than its media would make the frame wait on media that
        // is not there.
        qm::fitToRecordedMedia(project, *assets);
        if (time > project.outputDuration()) {
            throw std::runtime_error("The time " + seconds(time) + " s is past the end of the project (" +
                                     seconds(project.outputDuration()) + " s); nothing was written.");
        }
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
            throw std::runtime_error("Could not encode the picture for " + out + ".");
        }
        qm::writeOutputFile(out, std::string_view(png.constData(), static_cast<std::size_t>(png.size())));
        std::printf("%s: %d x %d, output %.3f s (source %.3f s)\n", qm::consoleText(out).c_str(), w, h, time,
                    sourceTime);
        return 0;
    } catch (const std::exception& error) {
        qm::printConsoleLine("qm-frame: ", error.what(), stderr);
        return 1;
    }
}
