#pragma once
// One buffer of a screen-cast stream as PipeWire hands it over, turned into a frame. A desktop
// that shares a single window may send it inside a larger picture (mutter sends its monitor's
// size) and say where the window lies in the buffer's video-crop metadata; only that rectangle
// is the window's picture.
#include <memory>
#include <optional>

#include <spa/buffer/buffer.h>

#include "platform/capture/stream_pixels.hpp"

namespace qm {

// The rectangle the buffer's video-crop metadata names (buffer pixels), none when it has none
// or an empty one.
std::optional<Rect2> bufferVideoCrop(const spa_buffer* buffer);

// The buffer's picture (`width` × `height` as negotiated): the `area` of it when given (an area
// take; stream pixels), otherwise what its video-crop metadata names, otherwise all of it.
// Null when the buffer holds no readable picture.
std::shared_ptr<PixelBuffer> bufferPicture(const spa_buffer* buffer, StreamPixelFormat format, int width, int height,
                                           const std::optional<Rect2>& area);

}  // namespace qm
