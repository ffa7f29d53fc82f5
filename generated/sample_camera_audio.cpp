#include "generated/sample_camera_audio.hpp"

#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/media/movie_writer.hpp"
#include "platform/media/pixel_buffer.hpp"
#include "generated/demo_error.hpp"
#include "generated/sample_screen_video.hpp"

namespace qm {

namespace {

constexpr double twoPi = 2 * std::numbers::pi;
constexpr std::size_t blockFrames = 4800;  // 0.1 s

}  // namespace

void drawSampleCamera(QPainter& p, double t) {
    p.setRenderHint(QPainter::Antialiasing, true);
    const double width = sampleCameraWidth;
    const double height = sampleCameraHeight;
    QLinearGradient backdrop(QPointF(0, 0), QPointF(0, height));
    backdrop.setColorAt(0, QColor::fromRgbF(0.3f, 0.36f, 0.48f));
    backdrop.setColorAt(1, QColor::fromRgbF(0.13f, 0.15f, 0.22f));
    backdrop.setSpread(QGradient::PadSpread);
    p.fillRect(QRectF(0, 0, width, height), backdrop);

    const double cx = 480 + 16 * std::sin(1.1 * t);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgbF(0.93f, 0.76f, 0.62f));
    p.drawEllipse(QRectF(cx - 80, 110, 160, 190));
    p.setBrush(QColor::fromRgbF(0.2f, 0.26f, 0.5f));
    p.drawEllipse(QRectF(cx - 190, 330, 380, 420));  // cut off by the bottom edge
}

void writeCameraVideo(const std::filesystem::path& url, const DemoProjectOptions& options) {
    validateDemoOptions(options);
    auto writer = makeVideoWriter(url, sampleCameraWidth, sampleCameraHeight, sampleCameraFps);
    const auto last = static_cast<long long>(std::trunc(options.duration * sampleCameraFps));
    PixelBuffer frame(sampleCameraWidth, sampleCameraHeight);
    for (long long i = 0; i <= last; ++i) {
        const double t = static_cast<double>(i) / sampleCameraFps;
        {
            QImage image(frame.bytes.data(), frame.width, frame.height, static_cast<qsizetype>(frame.bytesPerRow),
                         QImage::Format_ARGB32_Premultiplied);
            if (image.isNull()) throw DemoError(4);
            QPainter painter(&image);
            drawSampleCamera(painter, t);
        }
        writer->appendVideoFrame(frame, i);
    }
    finishVideoWriter(*writer);
}

float sampleToneValue(bool system, double s) {
    if (system) return static_cast<float>((std::sin(twoPi * 220 * s) + std::sin(twoPi * 277.18 * s)) * 0.03);
    const double gate = std::sin(twoPi * 0.35 * s) > -0.3 ? 1.0 : 0.0;
    const double envelope = std::max(0.0, std::sin(twoPi * 3.1 * s));
    return static_cast<float>((std::sin(twoPi * 170 * s) + 0.4 * std::sin(twoPi * 340 * s)) * gate * envelope *
                              envelope * 0.28);
}

void writeToneTrack(const std::filesystem::path& url, bool system, double duration,
                    const CancellationCheck& isCancelled) {
    if (!std::isfinite(duration) || duration < 0 || duration > 3600)
        throw DemoOptionsError("The sample project's length must lie between 0 and 3600 seconds.");
    const int channels = system ? 2 : 1;
    AudioEncoding audio;
    audio.sampleRate = sampleAudioRate;
    audio.channels = channels;
    audio.bitRate = system ? 192000 : 96000;
    MovieWriterSettings settings;
    settings.container = MovieContainer::quickTime;
    settings.audio = audio;
    MovieWriter writer(url, settings);

    const auto total = static_cast<std::size_t>(std::trunc(duration * sampleAudioRate));
    std::vector<float> block;
    for (std::size_t pos = 0; pos < total;) {
        throwIfCancelled(isCancelled);  // the writer is cancelled and its file removed on the way out
        const std::size_t n = std::min(total - pos, blockFrames);
        block.assign(n * static_cast<std::size_t>(channels), 0.0f);
        for (std::size_t k = 0; k < n; ++k) {
            const float value = sampleToneValue(system, static_cast<double>(pos + k) / sampleAudioRate);
            for (int c = 0; c < channels; ++c) block[k * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] = value;
        }
        writer.appendAudio(block);
        pos += n;
    }
    writer.finish();
}

}  // namespace qm
