#include "render/background_provider.hpp"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "render/image_blur.hpp"
#include "render/texture_upload.hpp"
#include "render/wallpaper_catalog.hpp"

namespace qm {

namespace {

constexpr int kWallpaperMinimum = 1280;

QColor opaque(const RGBA& c) {
    return QColor::fromRgbF(static_cast<float>(std::clamp(c.r, 0.0, 1.0)), static_cast<float>(std::clamp(c.g, 0.0, 1.0)),
                            static_cast<float>(std::clamp(c.b, 0.0, 1.0)), 1.0f);
}

// Scaled by the larger ratio and centred, so the picture covers the whole canvas.
void drawToFill(QPainter& painter, const QImage& picture, int width, int height) {
    if (picture.isNull()) return;
    const double scale = std::max(double(width) / picture.width(), double(height) / picture.height());
    const double w = picture.width() * scale;
    const double h = picture.height() * scale;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF((width - w) / 2, (height - h) / 2, w, h), picture);
}

std::optional<QImage> aurora() { return WallpaperCatalog::image("builtin:aurora", kWallpaperMinimum); }

}  // namespace

BackgroundProvider::BackgroundProvider(std::optional<std::filesystem::path> projectDirectory)
    : projectDirectory_(std::move(projectDirectory)) {}

std::shared_ptr<gpu::Texture> BackgroundProvider::texture(const BackgroundSettings& settings, int width, int height) {
    Key key{settings, width, height};
    if (cached_ && cachedKey_ && *cachedKey_ == key) return cached_;
    // The picture drawn on the CPU, when it is there, is the same one.
    const bool painted = imageKey_ && *imageKey_ == key;
    if (!painted) ++paints_;
    const QImage picture = painted ? image_ : paint(settings, width, height, projectDirectory_);
    std::shared_ptr<gpu::Texture> made = makeTexture(picture);
    if (!made) return cached_;
    cached_ = std::move(made);
    cachedKey_ = std::move(key);
    return cached_;
}

const QImage& BackgroundProvider::image(const BackgroundSettings& settings, int width, int height) {
    Key key{settings, width, height};
    if (imageKey_ && *imageKey_ == key) return image_;
    ++paints_;
    image_ = paint(settings, width, height, projectDirectory_);
    if (!image_.isNull() && image_.format() != QImage::Format_ARGB32_Premultiplied) {
        image_ = image_.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    imageKey_ = std::move(key);
    return image_;
}

QImage BackgroundProvider::paint(const BackgroundSettings& settings, int width, int height,
                                 const std::optional<std::filesystem::path>& projectDirectory) {
    if (width <= 0 || height <= 0) return {};
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return {};
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        switch (settings.kind) {
            case BackgroundKind::wallpaper: {
                std::optional<QImage> picture =
                    WallpaperCatalog::image(settings.wallpaperID, std::max({width, height, kWallpaperMinimum}));
                if (!picture) picture = aurora();
                if (picture) drawToFill(painter, *picture, width, height);
                break;
            }
            case BackgroundKind::gradient: {
                const double angle = settings.gradient.angle * std::numbers::pi / 180.0;
                const double reach = std::sqrt(double(width) * width + double(height) * height) / 2.0;
                const QPointF centre(width / 2.0, height / 2.0);
                const QPointF along(reach * std::cos(angle), reach * std::sin(angle));
                QLinearGradient gradient(centre - along, centre + along);
                gradient.setSpread(QGradient::PadSpread);
                gradient.setColorAt(0, opaque(settings.gradient.start));
                gradient.setColorAt(1, opaque(settings.gradient.end));
                painter.fillRect(image.rect(), gradient);
                break;
            }
            case BackgroundKind::color:
                painter.fillRect(image.rect(), opaque(settings.color));
                break;
            case BackgroundKind::image: {
                std::optional<QImage> picture;
                if (settings.imagePath && !settings.imagePath->empty()) {
                    std::filesystem::path path(*settings.imagePath);
                    if (path.is_relative() && projectDirectory) path = *projectDirectory / path;
                    if (path.is_absolute()) picture = loadThumbnail(path, std::max(width, height));
                }
                if (!picture) picture = aurora();
                if (picture) drawToFill(painter, *picture, width, height);
                break;
            }
        }
    }
    if (settings.blur > 0.001) gaussianBlur(image, std::max(width, height) * settings.blur * 0.05);
    return image;
}

}  // namespace qm
