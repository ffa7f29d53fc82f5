// The GIF path of the export engine: frames rendered one after another, unchanged stretches
// folded into the display time of the picture before, delays in hundredths of a second.
#include <QImage>
#include <chrono>
#include <cmath>

#include "core/export/export_timing.hpp"
#include "platform/media/gif_writer.hpp"
#include "platform/media/media_error.hpp"
#include "render/compositor.hpp"
#include "export/export_engine.hpp"
#include "render/frame_plan.hpp"
#include "export/gif_frame_rule.hpp"
#include "render/sequential_frame_reader.hpp"

namespace qm {

namespace {

// A rendered frame as up to 256 colours, dithered where it has more.
IndexedPicture indexedPicture(const QImage& image) {
    const QImage opaque = image.convertToFormat(QImage::Format_RGB32);
    const QImage indexed = opaque.convertToFormat(QImage::Format_Indexed8, Qt::DiffuseDither | Qt::PreferDither);
    IndexedPicture picture;
    picture.width = indexed.width();
    picture.height = indexed.height();
    picture.indices.resize(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height));
    for (int y = 0; y < picture.height; ++y) {
        const uchar* row = indexed.constScanLine(y);
        std::copy_n(row, picture.width, picture.indices.begin() + static_cast<std::ptrdiff_t>(y) * picture.width);
    }
    const auto table = indexed.colorTable();
    for (int i = 0; i < table.size() && i < 256; ++i) picture.palette[static_cast<std::size_t>(i)] = table[i] | 0xFF000000u;
    return picture;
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
    try {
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
            addPending();
            const auto image = compositor.renderImage(scene, t, width, height, facts.screen, camera);
            // A frame that cannot be drawn fails the export rather than leaving a hole in it.
            if (!image) throw ExportError::writerFailed("Could not render a frame.");
            pending = indexedPicture(*image);
            pendingDelay = 1.0 / fps;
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
