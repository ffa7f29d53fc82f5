// The GIF path of the export engine: frames rendered one after another, each stored as the
// rectangle of pixels that changed with a palette of its own, unchanged stretches folded
// into the display time of the picture before, delays in hundredths of a second.
#include <QImage>
#include <chrono>
#include <cmath>

#include "core/export/export_timing.hpp"
#include "platform/media/gif_quantizer.hpp"
#include "platform/media/gif_writer.hpp"
#include "platform/media/media_error.hpp"
#include "render/compositor.hpp"
#include "export/export_engine.hpp"
#include "render/frame_plan.hpp"
#include "export/gif_frame_rule.hpp"
#include "render/sequential_frame_reader.hpp"

namespace qm {

namespace {

// The rendered frame's pixels as 32-bit B, G, R, A bytes.
QImage bgraImage(const QImage& image) {
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied: return image;
    default: return image.convertToFormat(QImage::Format_RGB32);
    }
}

}  // namespace

void ExportEngine::runGIF(const std::filesystem::path& target, const ProgressCallback& progress) {
    const ExportPlan plan = ExportEngine::plan(project_, *assets_, settings_);
    const Prepared prepared = prepareRender();
    const RenderScene& scene = *prepared.scene;
    std::unique_ptr<SequentialFrameReader> screenReader, cameraReader;
    openReaders(screenReader, cameraReader);

    const int width = static_cast<int>(plan.canvas.width);
    const int height = static_cast<int>(plan.canvas.height);
    const double fps = static_cast<double>(plan.fps);
    Compositor compositor(*prepared.context, RenderQuality::quality, assets_->package().url);
    compositor.setGIF(true);
    FrameSettings frameSettings;
    frameSettings.quality = RenderQuality::quality;
    frameSettings.isGIF = true;

    std::unique_ptr<GifWriter> writer;
    std::unique_ptr<GifQuantizer> quantizer;
    try {
        quantizer = std::make_unique<GifQuantizer>(width, height);
        writer = std::make_unique<GifWriter>(target, width, height);
    } catch (const MediaError&) {
        throw ExportError::writerFailed("Could not create the GIF file.");
    }

    std::optional<IndexedPicture> pending;
    double pendingDelay = 0;
    GifDelayRounder rounder;
    auto addPending = [&] {
        if (!pending) return;
        try {
            writer->appendFrame(*pending, rounder.delayFor(pendingDelay));
        } catch (const MediaError& e) {
            throw ExportError::writerFailed(e.what());
        }
    };

    std::optional<GifFrameFacts> previous;
    const auto start = std::chrono::steady_clock::now();
    for (std::int64_t i = 0; i < plan.frameCount; ++i) {
        if (isCancelled()) throw ExportError::cancelled();  // the writer removes its file
        const double t = static_cast<double>(i) / fps;
        const double source = scene.mapper.sourceAtOutput(t).time;
        GifFrameFacts facts;
        if (screenReader) {
            if (auto f = screenReader->frameAtOrBefore(source)) facts.screen = f->pixels;
        }
        PixelBufferRef camera;
        if (cameraReader) {
            if (auto f = cameraReader->frameAtOrBefore(source)) camera = f->pixels;
        }
        facts.hasCamera = static_cast<bool>(camera);
        if (scene.motion) facts.sample = scene.motion->sampleAt(t);
        const std::optional<Size2> recordingSize =
            facts.screen ? std::optional<Size2>(Size2{static_cast<double>(facts.screen->width), static_cast<double>(facts.screen->height)})
                         : std::nullopt;
        const FramePlan framePlan = planFrame(scene, t, width, height, frameSettings, recordingSize);
        facts.layout = framePlan.layout;
        facts.activeMasks = framePlan.activeMasks;
        facts.cameraVisibility = scene.cameraVisibility(t);

        if (gifFrameNeedsRender(scene, t, facts, previous, pending.has_value())) {
            const auto image = compositor.renderImage(scene, t, width, height, facts.screen, camera);
            // A frame that cannot be drawn fails the export rather than leaving a hole in it.
            if (!image) throw ExportError::writerFailed("Could not render a frame.");
            const QImage pixels = bgraImage(*image);
            std::optional<IndexedPicture> picture;
            try {
                picture = quantizer->nextPicture(pixels.constBits(), static_cast<std::size_t>(pixels.bytesPerLine()));
            } catch (const MediaError& e) {
                throw ExportError::writerFailed(e.what());
            }
            if (picture) {
                addPending();
                pending = std::move(picture);
                pendingDelay = 1.0 / fps;
            } else {
                pendingDelay += 1.0 / fps;  // nothing visible changed
            }
        } else {
            pendingDelay += 1.0 / fps;
        }
        previous = std::move(facts);
        if (progress) {
            const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            progress(gifProgress(i, plan.frameCount, elapsed));
        }
    }
    addPending();
    if (screenReader) screenReader->cancel();
    if (cameraReader) cameraReader->cancel();
    if (isCancelled()) throw ExportError::cancelled();
    try {
        writer->finish();
    } catch (const MediaError&) {
        throw ExportError::writerFailed("Could not finish the GIF.");
    }
}

}  // namespace qm
