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

namespace {

// Reads pictures at ascending times: close times are reached by decoding forward, far ones by
// seeking (which decodes from the key frame before them).
class StillReader {
public:
    static constexpr double forwardReach = 3.0;  // seconds decoded forward rather than seeking

    explicit StillReader(const std::filesystem::path& video) : reader_(video) {}

    // The picture on screen at `time`, or none.
    std::shared_ptr<const PixelBuffer> at(double time) {
        const bool forward = started_ && time >= lastTime_ && time - lastTime_ <= forwardReach;
        if (!forward) {
            reader_.seek(time);
            current_ = reader_.nextFrame();
            pending_.reset();
            started_ = true;
        }
        lastTime_ = time;
        // Move on while the next frame still starts at or before `time`.
        while (true) {
            if (!pending_) pending_ = reader_.nextFrame();
            if (!pending_ || pending_->time > time) break;
            current_ = std::move(pending_);
            pending_.reset();
        }
        if (!current_) return nullptr;
        return current_->pixels;
    }

private:
    VideoReader reader_;
    std::optional<VideoFrame> current_, pending_;
    bool started_ = false;
    double lastTime_ = 0;
};

}  // namespace

std::vector<AIFrame> grabFrames(const std::filesystem::path& video, const std::vector<double>& times, int largestSide,
                                double quality) {
    std::vector<AIFrame> frames;
    std::unique_ptr<StillReader> reader;
    try {
        reader = std::make_unique<StillReader>(video);
    } catch (const std::exception&) {
        return frames;
    }
    for (const double time : times) {
        try {
            const auto pixels = reader->at(time);
            if (!pixels) continue;
            const QImage picture(pixels->bytes.data(), pixels->width, pixels->height,
                                 static_cast<qsizetype>(pixels->bytesPerRow), QImage::Format_ARGB32_Premultiplied);
            QImage fitted = picture;
            if (picture.width() > largestSide || picture.height() > largestSide)
                fitted = picture.scaled(largestSide, largestSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            if (auto jpeg = encodeJpeg(fitted, quality)) frames.push_back({time, std::move(*jpeg)});
        } catch (const std::exception&) {
            // A read that failed leaves the reader in an unknown place: seek next time.
            reader = nullptr;
            try {
                reader = std::make_unique<StillReader>(video);
            } catch (const std::exception&) {
                return frames;
            }
        }
    }
    return frames;
}

}  // namespace qm
