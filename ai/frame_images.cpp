#include "ai/frame_images.hpp"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <memory>
#include <exception>

#include "platform/media/video_reader.hpp"

namespace qm {

std::optional<std::string> encodeJpeg(const QImage& image, double quality) {
    if (image.isNull()) return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(static_cast<int>(std::lround(std::clamp(quality, 0.0, 1.0) * 100)));
    // JPEG has no alpha: flatten onto white rather than letting transparency turn black.
    QImage opaque(image.size(), QImage::Format_RGB32);
    opaque.fill(Qt::white);
    {
        QPainter painter(&opaque);
        painter.drawImage(0, 0, image);
    }
    if (!writer.write(opaque) || bytes.isEmpty()) return std::nullopt;
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

std::optional<std::string> reencodeJpeg(const std::string& jpeg, double quality) {
    QImage image;
    if (!image.loadFromData(reinterpret_cast<const uchar*>(jpeg.data()), static_cast<int>(jpeg.size()), "JPEG"))
        return std::nullopt;
    return encodeJpeg(image, quality);
}

std::vector<AIFrame> grabFrames(const std::filesystem::path& video, const std::vector<double>& times, int largestSide,
                                double quality) {
    std::vector<AIFrame> frames;
    std::unique_ptr<VideoReader> reader;
    try {
        reader = std::make_unique<VideoReader>(video);
    } catch (const std::exception&) {
        return frames;
    }
    for (const double time : times) {
        try {
            reader->seek(time);
            const auto frame = reader->nextFrame();
            if (!frame || !frame->pixels) continue;
            const PixelBuffer& pixels = *frame->pixels;
            const QImage picture(pixels.bytes.data(), pixels.width, pixels.height,
                                 static_cast<qsizetype>(pixels.bytesPerRow), QImage::Format_ARGB32_Premultiplied);
            QImage fitted = picture;
            if (picture.width() > largestSide || picture.height() > largestSide)
                fitted = picture.scaled(largestSide, largestSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            if (auto jpeg = encodeJpeg(fitted, quality)) frames.push_back({time, std::move(*jpeg)});
        } catch (const std::exception&) {
            continue;
        }
    }
    return frames;
}

}  // namespace qm
