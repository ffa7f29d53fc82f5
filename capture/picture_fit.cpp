#include "capture/picture_fit.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace qm {

PixelBuffer fitPicture(const PixelBuffer& source, int width, int height) {
    PixelBuffer out(width, height);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = out.row(y);
        for (int x = 0; x < width; ++x) row[x * 4 + 3] = 255;
    }
    if (source.width <= 0 || source.height <= 0 || width <= 0 || height <= 0) return out;
    const double s = std::min(static_cast<double>(width) / source.width, static_cast<double>(height) / source.height);
    const int w = std::clamp(static_cast<int>(std::lround(source.width * s)), 1, width);
    const int h = std::clamp(static_cast<int>(std::lround(source.height * s)), 1, height);
    const int ox = (width - w) / 2, oy = (height - h) / 2;
    if (w == source.width && h == source.height) {
        for (int y = 0; y < h; ++y) std::memcpy(out.row(oy + y) + ox * 4, source.row(y), static_cast<std::size_t>(w) * 4);
        return out;
    }
    // Source coordinates of every output column, computed once.
    std::vector<int> x0(w), x1(w);
    std::vector<float> fx(w);
    for (int x = 0; x < w; ++x) {
        const double sx = std::clamp((x + 0.5) / s - 0.5, 0.0, source.width - 1.0);
        x0[x] = static_cast<int>(sx);
        x1[x] = std::min(x0[x] + 1, source.width - 1);
        fx[x] = static_cast<float>(sx - x0[x]);
    }
    for (int y = 0; y < h; ++y) {
        const double sy = std::clamp((y + 0.5) / s - 0.5, 0.0, source.height - 1.0);
        const int y0 = static_cast<int>(sy), y1 = std::min(y0 + 1, source.height - 1);
        const float fy = static_cast<float>(sy - y0);
        const std::uint8_t* r0 = source.row(y0);
        const std::uint8_t* r1 = source.row(y1);
        std::uint8_t* dst = out.row(oy + y) + ox * 4;
        for (int x = 0; x < w; ++x) {
            for (int c = 0; c < 4; ++c) {
                const float top = r0[x0[x] * 4 + c] + (r0[x1[x] * 4 + c] - r0[x0[x] * 4 + c]) * fx[x];
                const float bottom = r1[x0[x] * 4 + c] + (r1[x1[x] * 4 + c] - r1[x0[x] * 4 + c]) * fx[x];
                dst[x * 4 + c] = static_cast<std::uint8_t>(std::lround(top + (bottom - top) * fy));
            }
        }
    }
    return out;
}

}  // namespace qm
