#include "platform/capture/stream_buffer.hpp"

#include <spa/buffer/meta.h>
#include <spa/param/video/raw.h>

namespace qm {

std::optional<Rect2> bufferVideoCrop(const spa_buffer* buffer) {
    if (!buffer) return std::nullopt;
    const spa_meta* meta = spa_buffer_find_meta(buffer, SPA_META_VideoCrop);
    if (!meta || meta->size < sizeof(spa_meta_region)) return std::nullopt;
    const auto* crop = static_cast<const spa_meta_region*>(meta->data);
    if (!spa_meta_region_is_valid(crop)) return std::nullopt;
    return Rect2{static_cast<double>(crop->region.position.x), static_cast<double>(crop->region.position.y),
                 static_cast<double>(crop->region.size.width), static_cast<double>(crop->region.size.height)};
}

std::shared_ptr<PixelBuffer> bufferPicture(const spa_buffer* buffer, StreamPixelFormat format, int width, int height,
                                           const std::optional<Rect2>& area) {
    if (!buffer || buffer->n_datas < 1) return nullptr;
    const spa_data& data = buffer->datas[0];
    if (!data.data || !data.chunk || data.chunk->offset > data.maxsize) return nullptr;
    const int stride = data.chunk->stride > 0 ? data.chunk->stride : width * 4;
    const std::optional<Rect2> crop = area ? area : bufferVideoCrop(buffer);
    return streamPicture(static_cast<const std::uint8_t*>(data.data) + data.chunk->offset,
                         data.maxsize - data.chunk->offset, stride, width, height, format, crop);
}

std::optional<StreamPixelFormat> streamPixelFormat(std::uint32_t format) {
    switch (format) {
    case SPA_VIDEO_FORMAT_BGRx: return StreamPixelFormat::bgrx;
    case SPA_VIDEO_FORMAT_BGRA: return StreamPixelFormat::bgra;
    case SPA_VIDEO_FORMAT_RGBx: return StreamPixelFormat::rgbx;
    case SPA_VIDEO_FORMAT_RGBA: return StreamPixelFormat::rgba;
    default: return std::nullopt;
    }
}

std::optional<BufferCursor> bufferCursor(const spa_buffer* buffer) {
    if (!buffer) return std::nullopt;
    const spa_meta* meta = spa_buffer_find_meta(buffer, SPA_META_Cursor);
    if (!meta || meta->size < sizeof(spa_meta_cursor)) return std::nullopt;
    const auto* cursor = static_cast<const spa_meta_cursor*>(meta->data);
    if (!spa_meta_cursor_is_valid(cursor)) return std::nullopt;
    BufferCursor found;
    found.position = Point2{static_cast<double>(cursor->position.x), static_cast<double>(cursor->position.y)};
    if (cursor->bitmap_offset < sizeof(spa_meta_cursor) ||
        std::size_t(cursor->bitmap_offset) + sizeof(spa_meta_bitmap) > meta->size)
        return found;  // the place alone (its hot spot is not filled in then)
    const auto* bitmap = SPA_PTROFF(cursor, cursor->bitmap_offset, const spa_meta_bitmap);
    if (bitmap->size.width == 0 || bitmap->size.height == 0 || bitmap->offset < sizeof(spa_meta_bitmap)) return found;
    // The picture must lie inside the metadata the buffer carries.
    const std::size_t rowBytes = bitmap->stride > 0 ? std::size_t(bitmap->stride) : std::size_t(bitmap->size.width) * 4;
    if (rowBytes < std::size_t(bitmap->size.width) * 4 ||
        std::size_t(cursor->bitmap_offset) + bitmap->offset + rowBytes * bitmap->size.height > meta->size)
        return found;
    const auto format = streamPixelFormat(bitmap->format);
    if (!format) return found;
    CursorImage image;
    image.width = static_cast<int>(bitmap->size.width);
    image.height = static_cast<int>(bitmap->size.height);
    image.hotspotX = cursor->hotspot.x;
    image.hotspotY = cursor->hotspot.y;
    image.argb = cursorPixels(SPA_PTROFF(bitmap, bitmap->offset, const std::uint8_t), static_cast<int>(rowBytes),
                              image.width, image.height, *format);
    found.picture = std::move(image);
    return found;
}

}  // namespace qm
