#pragma once
// One buffer of a screen-cast stream as PipeWire hands it over, turned into a frame. A desktop
// that shares a single window may send it inside a larger picture (mutter sends its monitor's
// size) and say where the window lies in the buffer's video-crop metadata; only that rectangle
// is the window's picture. The pointer travels in the buffer's cursor metadata: its place on
// every buffer, its picture (with its hot spot) when the desktop sends one.
#include <cstdint>
#include <memory>
#include <optional>

#include <spa/buffer/buffer.h>

#include "platform/capture/stream_pixels.hpp"
#include "platform/input/x11_input.hpp"

namespace qm {

// The rectangle the buffer's video-crop metadata names (buffer pixels), none when it has none
// or an empty one.
std::optional<Rect2> bufferVideoCrop(const spa_buffer* buffer);

// The buffer's picture (`width` × `height` as negotiated): the `area` of it when given (an area
// take; stream pixels), otherwise what its video-crop metadata names, otherwise all of it.
// Null when the buffer holds no readable picture.
std::shared_ptr<PixelBuffer> bufferPicture(const spa_buffer* buffer, StreamPixelFormat format, int width, int height,
                                           const std::optional<Rect2>& area);

// A stream's pixel format (an spa_video_format) as the picture readers know it; none for a
// format they cannot read.
std::optional<StreamPixelFormat> streamPixelFormat(std::uint32_t format);

struct BufferCursor {
    Point2 position;                     // in the stream's picture
    std::optional<CursorImage> picture;  // when the buffer carries one (its serial left 0)
};

// The pointer as the buffer's cursor metadata gives it; none without valid metadata. A picture
// that does not lie inside the metadata is left out.
std::optional<BufferCursor> bufferCursor(const spa_buffer* buffer);

}  // namespace qm
