#include "platform/capture/stream_buffer.hpp"

#include <spa/buffer/meta.h>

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

}  // namespace qm
