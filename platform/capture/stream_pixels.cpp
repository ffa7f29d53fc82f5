#include "platform/capture/stream_pixels.hpp"

#include <algorithm>
#include <cstring>

namespace qm {

namespace {

bool swapsRedAndBlue(StreamPixelFormat format) {
    return format == StreamPixelFormat::rgbx || format == StreamPixelFormat::rgba;
}

bool hasAlpha(StreamPixelFormat format) {
    return format == StreamPixelFormat::bgra || format == StreamPixelFormat::rgba;
}

}  // namespace

std::shared_ptr<PixelBuffer> streamPicture(const std::uint8_t* bytes, std::size_t size, int stride, int width,
                                           int height, StreamPixelFormat format, const std::optional<Rect2>& crop) {
    if (!bytes || width <= 0 || height <= 0 || stride < width * 4) return nullptr;
    int x0 = 0, y0 = 0, w = width, h = height;
    if (crop) {
        x0 = std::clamp(static_cast<int>(crop->x), 0, width - 1);
        y0 = std::clamp(static_cast<int>(crop->y), 0, height - 1);
        w = std::clamp(static_cast<int>(crop->width), 1, width - x0);
        h = std::clamp(static_cast<int>(crop->height), 1, height - y0);
    }
    // The last row read ends after its last cropped pixel.
    const std::size_t needed = static_cast<std::size_t>(y0 + h - 1) * stride + static_cast<std::size_t>(x0 + w) * 4;
    if (needed > size) return nullptr;
    const bool swap = swapsRedAndBlue(format), alpha = hasAlpha(format);
    auto picture = std::make_shared<PixelBuffer>(w, h);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* in = bytes + static_cast<std::size_t>(y0 + y) * stride + static_cast<std::size_t>(x0) * 4;
        std::uint8_t* out = picture->row(y);
        if (!swap) {
            std::memcpy(out, in, static_cast<std::size_t>(w) * 4);
            if (!alpha)
                for (int x = 0; x < w; ++x) out[x * 4 + 3] = 255;
            continue;
        }
        for (int x = 0; x < w; ++x) {
            out[x * 4] = in[x * 4 + 2];
            out[x * 4 + 1] = in[x * 4 + 1];
            out[x * 4 + 2] = in[x * 4];
            out[x * 4 + 3] = alpha ? in[x * 4 + 3] : 255;
        }
    }
    return picture;
}

std::vector<std::uint32_t> cursorPixels(const std::uint8_t* bytes, int stride, int width, int height,
                                        StreamPixelFormat format) {
    std::vector<std::uint32_t> argb(static_cast<std::size_t>(std::max(0, width)) * std::max(0, height));
    const bool swap = swapsRedAndBlue(format), alpha = hasAlpha(format);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = bytes + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = row + x * 4;
            const std::uint32_t r = swap ? p[0] : p[2], g = p[1], b = swap ? p[2] : p[0], a = alpha ? p[3] : 255;
            argb[static_cast<std::size_t>(y) * width + x] = a << 24 | r << 16 | g << 8 | b;
        }
    }
    return argb;
}

}  // namespace qm
