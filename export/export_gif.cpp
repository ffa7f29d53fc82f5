// The GIF path of the export engine: frames rendered one after another while the frame
// before is reduced to colours and written, each stored as the rectangle of pixels that
// changed with a palette of its own, unchanged stretches folded into the display time of
// the picture before, delays in hundredths of a second.
#include <QImage>

#include <atomic>
#include <chrono>
#include <cmath>
#include <exception>
#include <thread>

#include "core/export/export_timing.hpp"
#include "platform/media/gif_quantizer.hpp"
#include "platform/media/gif_writer.hpp"
#include "platform/media/media_error.hpp"
#include "render/compositor.hpp"
#include "export/bounded_queue.hpp"
#include "export/export_engine.hpp"
#include "render/frame_plan.hpp"
#include "export/gif_frame_rule.hpp"
#include "export/gpu_on_demand.hpp"
#include "platform/media/sequential_frame_reader.hpp"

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
    Prepared prepared = prepareRender();
    const ExportPlan& plan = prepared.plan;
    const RenderScene& scene = *prepared.scene;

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

    // The second stage, on its own thread while the next frame renders: colours, the
    // changed rectangle, and the file. A frame that was not rendered lengthens the picture
    // before it.
    struct Step {
        std::optional<QImage> image;  // none: the frame shows what the one before showed
    };
    BoundedQueue<Step> steps(3);
    std::atomic<bool> allQueued{false};
    std::exception_ptr encoderFailure;
    std::thread encoder([&] {
        try {
            std::optional<IndexedPicture> pending;
            double pendingDelay = 0;
            GifDelayRounder rounder;
            auto addPending = [&] {
                if (pending) writer->appendFrame(*pending, rounder.delayFor(pendingDelay));
            };
            while (auto step = steps.pop()) {
                std::optional<IndexedPicture> picture;
                if (step->image) {
                    const QImage& pixels = *step->image;
                    picture = quantizer->nextPicture(pixels.constBits(), static_cast<std::size_t>(pixels.bytesPerLine()));
                }
                if (picture) {
                    addPending();
                    pending = std::move(picture);
                    pendingDelay = 1.0 / fps;
                } else {
                    pendingDelay += 1.0 / fps;  // nothing visible changed
                }
            }
            if (allQueued) addPending();
        } catch (const MediaError& e) {
            encoderFailure = std::make_exception_ptr(ExportError::writerFailed(e.what()));
            steps.abort();
        } catch (...) {
            encoderFailure = std::current_exception();
            steps.abort();
        }
    });
    // However the loop below ends, the encoder stops before what it uses goes away.
    struct Join {
        BoundedQueue<Step>& steps;
        std::thread& thread;
        ~Join() {
            steps.abort();
            if (thread.joinable()) thread.join();
        }
    } join{steps, encoder};

    std::optional<GifFrameFacts> previous;
    bool renderedAny = false;
    const auto start = std::chrono::steady_clock::now();
    for (std::int64_t i = 0; i < plan.frameCount; ++i) {
        if (isCancelled()) throw ExportError::cancelled();  // the writer removes its file
        const double t = static_cast<double>(i) / fps;
        const double source = scene.mapper.sourceAtOutput(t).time;
        GifFrameFacts facts;
        if (prepared.screenReader) {
            if (auto f = prepared.screenReader->frameAtOrBefore(source)) facts.screen = f->pixels;
        }
        const PixelBufferRef camera =
            prepared.cameraReader ? prepared.cameraFrames->at(*prepared.cameraReader, t) : nullptr;
        facts.hasCamera = static_cast<bool>(camera);
        if (scene.motion) facts.sample = scene.motion->sampleAt(t);
        const std::optional<Size2> recordingSize =
            facts.screen ? std::optional<Size2>(Size2{static_cast<double>(facts.screen->width), static_cast<double>(facts.screen->height)})
                         : std::nullopt;
        const FramePlan framePlan = planFrame(scene, t, width, height, frameSettings, recordingSize);
        facts.layout = framePlan.layout;
        facts.activeMasks = framePlan.activeMasks;
        facts.cameraVisibility = scene.cameraVisibility(t);

        Step step;
        if (gifFrameNeedsRender(scene, t, facts, previous, renderedAny)) {
            const auto image = compositor.renderImage(scene, t, width, height, facts.screen, camera);
            // A frame that cannot be drawn fails the export rather than leaving a hole in it.
            if (!image) {
                throw gpuStepFailed(compositor.lastError().empty() ? "Could not render a frame." : compositor.lastError());
            }
            step.image = bgraImage(*image);
            renderedAny = true;
        }
        if (!steps.push(std::move(step))) break;  // the encoder failed
        previous = std::move(facts);
        if (progress) {
            const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            progress(gifProgress(i, plan.frameCount, elapsed));
        }
    }
    allQueued = true;
    steps.close();
    encoder.join();
    if (encoderFailure) std::rethrow_exception(encoderFailure);
    if (prepared.screenReader) prepared.screenReader->cancel();
    if (prepared.cameraReader) prepared.cameraReader->cancel();
    if (isCancelled()) throw ExportError::cancelled();
    try {
        writer->finish();
    } catch (const MediaError&) {
        throw ExportError::writerFailed("Could not finish the GIF.");
    }
}

}  // namespace qm
