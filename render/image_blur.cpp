#include "render/image_blur.hpp"

#include <QImage>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace qm {

namespace {

// Box widths whose three passes together approximate a Gaussian of `sigma`.
std::array<int, 3> boxWidths(double sigma) {
    constexpr int passes = 3;
    const double ideal = std::sqrt(12.0 * sigma * sigma / passes + 1.0);
    int lower = static_cast<int>(std::floor(ideal));
    if (lower % 2 == 0) --lower;
    lower = std::max(lower, 1);
    const int upper = lower + 2;
    const double m = (12.0 * sigma * sigma - passes * lower * lower - 4.0 * passes * lower - 3.0 * passes) /
                     (-4.0 * lower - 4.0);
    const int lowerCount = static_cast<int>(std::lround(std::clamp(m, 0.0, double(passes))));
    std::array<int, 3> widths{};
    for (int i = 0; i < passes; ++i) widths[static_cast<std::size_t>(i)] = i < lowerCount ? lower : upper;
    return widths;
}

// One box pass over `count` pixels of 4 channels, from the contiguous `in` to `out`, whose
// pixels lie `outStride` pixels apart, with the edge pixels repeated beyond both ends.
void boxLine(const std::uint8_t* in, std::uint8_t* out, int count, std::ptrdiff_t outStride, int radius) {
    if (count <= 0) return;
    const int width = 2 * radius + 1;
    auto at = [&](int i) { return in + static_cast<std::ptrdiff_t>(std::clamp(i, 0, count - 1)) * 4; };
    std::array<int, 4> sum{};
    for (int i = -radius - 1; i < radius; ++i)
        for (int c = 0; c < 4; ++c) sum[static_cast<std::size_t>(c)] += at(i)[c];
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* entering = at(i + radius);
        const std::uint8_t* leaving = at(i - radius - 1);
        std::uint8_t* target = out + i * outStride * 4;
        for (int c = 0; c < 4; ++c) {
            int& s = sum[static_cast<std::size_t>(c)];
            s += entering[c] - leaving[c];
            target[c] = static_cast<std::uint8_t>((s + width / 2) / width);
        }
    }
}

}  // namespace

void gaussianBlur(QImage& image, double sigma) {
    if (!(sigma >= 0.5) || image.isNull()) return;
    if (image.format() != QImage::Format_ARGB32_Premultiplied) {
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    const int w = image.width();
    const int h = image.height();
    const auto widths = boxWidths(std::min(sigma, 4096.0));
    std::vector<std::uint8_t> line(static_cast<std::size_t>(std::max(w, h)) * 4);
    std::uint8_t* bits = image.bits();
    const std::ptrdiff_t rowPixels = image.bytesPerLine() / 4;
    for (int width : widths) {
        const int radius = (width - 1) / 2;
        if (radius == 0) continue;
        for (int y = 0; y < h; ++y) {
            std::uint8_t* row = bits + y * rowPixels * 4;
            std::copy(row, row + static_cast<std::ptrdiff_t>(w) * 4, line.begin());
            boxLine(line.data(), row, w, 1, radius);
        }
        for (int x = 0; x < w; ++x) {
            std::uint8_t* column = bits + static_cast<std::ptrdiff_t>(x) * 4;
            for (int y = 0; y < h; ++y) {
                const std::uint8_t* p = column + y * rowPixels * 4;
                std::copy(p, p + 4, line.begin() + static_cast<std::ptrdiff_t>(y) * 4);
            }
            boxLine(line.data(), column, h, rowPixels, radius);
        }
    }
}

}  // namespace qm
