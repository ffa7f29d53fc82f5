#pragma once
// Pictures as a screen-cast stream hands them over (32-bit pixels in one of four byte orders,
// rows a stride apart) turned into what the capture writes: BGRA frames, cropped to an area,
// and cursor pictures as premultiplied ARGB values.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/model/geometry.hpp"
#include "platform/media/pixel_buffer.hpp"

namespace qm {

// Bytes in memory order; the x variants carry no alpha (the picture is opaque).
enum class StreamPixelFormat { bgrx, bgra, rgbx, rgba };

// A BGRA copy of the `crop` part (pixels; clamped to the picture, at least one pixel) of a
// `width` × `height` picture at `bytes` whose rows lie `stride` bytes apart; the whole picture
// without a crop. Null when `size` bytes cannot hold it.
std::shared_ptr<PixelBuffer> streamPicture(const std::uint8_t* bytes, std::size_t size, int stride, int width,
                                           int height, StreamPixelFormat format, const std::optional<Rect2>& crop);

// A cursor picture's pixels as premultiplied ARGB values (alpha in the high byte), rows top to
// bottom; the bytes are premultiplied already.
std::vector<std::uint32_t> cursorPixels(const std::uint8_t* bytes, int stride, int width, int height,
                                        StreamPixelFormat format);

}  // namespace qm
