#include "analysis/grey_thumbnail.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qm {

namespace {

// The source span [first, last) that destination index i of n covers in a source of size s.
std::pair<int, int> span(int i, int n, int s) {
    const int first = static_cast<int>(static_cast<long long>(i) * s / n);
    const int last = std::max(first + 1, static_cast<int>(static_cast<long long>(i + 1) * s / n));
    return {first, std::min(last, s)};
}

}  // namespace

GreyThumbnail makeGreyThumbnail(const PixelBuffer& picture, int width, int height) {
    GreyThumbnail thumb{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height, 0)};
    if (picture.width <= 0 || picture.height <= 0 || width <= 0 || height <= 0) return thumb;
    for (int ty = 0; ty < height; ++ty) {
        const auto [y0, y1] = span(ty, height, picture.height);
        for (int tx = 0; tx < width; ++tx) {
            const auto [x0, x1] = span(tx, width, picture.width);
            std::uint64_t sum = 0;
            for (int y = y0; y < y1; ++y) {
                const std::uint8_t* p = picture.pixel(x0, y);
                for (int x = x0; x < x1; ++x, p += 4) sum += p[0] * 1868u + p[1] * 9617u + p[2] * 4899u;
            }
            const std::uint64_t count = static_cast<std::uint64_t>(y1 - y0) * static_cast<std::uint64_t>(x1 - x0);
            thumb.bytes[static_cast<std::size_t>(ty) * width + tx] =
                static_cast<std::uint8_t>((sum + count * 8192) / (count * 16384));
        }
    }
    return thumb;
}

double thumbnailDifference(const GreyThumbnail& a, const GreyThumbnail& b) {
    if (a.width != b.width || a.height != b.height || a.bytes.empty() || a.bytes.size() != b.bytes.size()) return 1;
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < a.bytes.size(); ++i)
        total += static_cast<std::uint64_t>(std::abs(a.bytes[i] - b.bytes[i]));
    return static_cast<double>(total) / static_cast<double>(a.bytes.size()) / 255.0;
}

std::shared_ptr<const PixelBuffer> scaledToFit(const std::shared_ptr<const PixelBuffer>& picture, int maxWidth,
                                               int maxHeight) {
    if (!picture || picture->width <= 0 || picture->height <= 0) return picture;
    if (picture->width <= maxWidth && picture->height <= maxHeight) return picture;
    const double scale =
        std::min(static_cast<double>(maxWidth) / picture->width, static_cast<double>(maxHeight) / picture->height);
    const int w = std::clamp(static_cast<int>(std::lround(picture->width * scale)), 1, std::max(1, maxWidth));
    const int h = std::clamp(static_cast<int>(std::lround(picture->height * scale)), 1, std::max(1, maxHeight));
    auto out = std::make_shared<PixelBuffer>(w, h);
    for (int ty = 0; ty < h; ++ty) {
        const auto [y0, y1] = span(ty, h, picture->height);
        std::uint8_t* o = out->row(ty);
        for (int tx = 0; tx < w; ++tx, o += 4) {
            const auto [x0, x1] = span(tx, w, picture->width);
            std::uint32_t sum[4] = {0, 0, 0, 0};
            for (int y = y0; y < y1; ++y) {
                const std::uint8_t* p = picture->pixel(x0, y);
                for (int x = x0; x < x1; ++x, p += 4) {
                    for (int c = 0; c < 4; ++c) sum[c] += p[c];
                }
            }
            const std::uint32_t count = static_cast<std::uint32_t>((y1 - y0) * (x1 - x0));
            for (int c = 0; c < 4; ++c) o[c] = static_cast<std::uint8_t>((sum[c] + count / 2) / count);
        }
    }
    return out;
}

}  // namespace qm
