#include "render/cursor_sprite_store.hpp"

#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

#include "render/cpu_draws.hpp"
#include "render/gpu_context.hpp"
#include "render/sprite_painting.hpp"
#include "render/texture_upload.hpp"
#include "core/package/file_io.hpp"

namespace qm {

CursorSpriteStore::CursorSpriteStore(const GpuContext& context, const CursorCatalog& catalog,
                                     std::optional<std::filesystem::path> directory, SpriteTarget target)
    : context_(context), directory_(std::move(directory)), target_(target) {
    for (const CursorCatalog::Entry& entry : catalog.entries) catalog_.try_emplace(entry.id, entry);
}

std::optional<CursorSprite> CursorSpriteStore::sprite(std::uint16_t id, bool forceBuiltin) {
    if (forceBuiltin) return builtinArrow();
    if (auto found = loaded_.find(id); found != loaded_.end()) return found->second;
    auto entry = catalog_.find(id);
    if (entry == catalog_.end() || !directory_) return builtinArrow();
    // Only a plain file name inside the cursors folder counts; anything else is missing.
    std::optional<std::filesystem::path> path = CursorCatalog::imagePath(entry->second, *directory_);
    if (!path) return builtinArrow();
    ++fileReads_;
    // Only a regular file is read: a pipe or a device would block or never end.
    try {
        requireRegularFile(*path);
    } catch (const FileError&) {
        return builtinArrow();
    }
    QImageReader reader(QString::fromStdString(path->string()));
    const QImage image = reader.read();
    if (image.isNull()) return builtinArrow();
    std::optional<CursorSprite> sprite = made(image, entry->second.hotspot, entry->second.pointSize);
    if (!sprite) return builtinArrow();
    loaded_.emplace(id, *sprite);
    return sprite;
}

std::optional<CursorSprite> CursorSpriteStore::made(const QImage& image, Point2 hotspot, Size2 pointSize) const {
    (void)context_;
    CursorSprite sprite{nullptr, hotspot, pointSize, nullptr};
    if (target_ == SpriteTarget::gpu) {
        sprite.texture = makeTexture(image, true);
        if (!sprite.texture) return std::nullopt;
    } else {
        sprite.picture = spritePictureOf(image, true);
        if (!sprite.picture) return std::nullopt;
    }
    return sprite;
}

const std::optional<CursorSprite>& CursorSpriteStore::builtinArrow() {
    if (!arrowMade_) {
        arrowMade_ = true;
        arrow_ = made(paintBuiltinArrow(), builtinHotspot, builtinPointSize);
    }
    return arrow_;
}

QImage CursorSpriteStore::paintBuiltinArrow() {
    QImage image = clearBitmap(336, 336);
    if (image.isNull()) return {};
    constexpr double scale = 12;  // pixels per point
    QPainterPath outline;
    outline.moveTo(5, 3);
    outline.lineTo(5, 21.5);
    outline.lineTo(9.4, 17.3);
    outline.lineTo(12.4, 24.2);
    outline.lineTo(15.6, 22.8);
    outline.lineTo(12.6, 16);
    outline.lineTo(18.6, 16);
    outline.closeSubpath();
    outline.setFillRule(Qt::WindingFill);
    const QColor dark = QColor::fromRgbF(0.08f, 0.08f, 0.08f, 1.0f);

    // The soft shadow: 0.6 points down, 1.8 points of blur, black at 0.35.
    paintWithShadow(image, QPointF(0, 7.2), 21.6, 0.35, [&](QPainter& painter) {
        painter.scale(scale, scale);
        painter.fillPath(outline, dark);
    });
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    painter.fillPath(outline, Qt::white);
    QPen pen(dark, 1.1);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.strokePath(outline, pen);
    return image;
}

}  // namespace qm
