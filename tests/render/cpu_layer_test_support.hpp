#pragma once
// Shared by the tests that compare layers drawn on the CPU with the same layers drawn by their
// shaders: the canvas both draw over, and how far two drawings lie apart.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "platform/gpu/gpu_render_pass.hpp"
#include "platform/media/pixel_buffer.hpp"
#include "render/gpu_context.hpp"
#include "render/layer_draw.hpp"
#include "support/render_test_support.hpp"

namespace qm::testing {

// An opaque canvas to draw over: R, G, B, A.
inline PixelBuffer rgbaCanvas(int W, int H) {
    PixelBuffer base(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            std::uint8_t* p = base.row(y) + std::size_t(x) * 4;
            p[0] = std::uint8_t(60 + 120 * x / W);
            p[1] = std::uint8_t(200 - 100 * y / H);
            p[2] = std::uint8_t(90 + (x + y) % 40);
            p[3] = 255;
        }
    return base;
}

struct Difference {
    double psnr = 99;
    int largest = 0;
};

// Over the colour channels of two W × H canvases, one R, G, B, A and one B, G, R, A.
inline Difference differenceOf(const PixelBuffer& rgba, const std::vector<std::uint8_t>& bgra, int W, int H) {
    double sum = 0;
    Difference d;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const std::uint8_t* a = rgba.row(y) + std::size_t(x) * 4;
            const std::uint8_t* b = bgra.data() + (std::size_t(y) * std::size_t(W) + std::size_t(x)) * 4;
            for (int c = 0; c < 3; ++c) {
                const int e = std::abs(int(a[c]) - int(b[2 - c]));
                d.largest = std::max(d.largest, e);
                sum += double(e) * e;
            }
        }
    const double mse = sum / (3.0 * W * H);
    d.psnr = mse <= 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
    return d;
}

// `draws` executed by the shaders over `base` (R, G, B, A): B, G, R, A rows of 4 × width bytes.
inline std::vector<std::uint8_t> drawnByShaders(const PixelBuffer& base, std::span<const LayerDraw> draws) {
    GpuContext& gpu = context();
    gpu::Texture target(base.width, base.height, gpu.colorFormat());
    target.replaceWithRGBA(base.bytes.data(), int(base.bytesPerRow));
    {
        gpu::RenderPass pass(target, std::nullopt);
        executeDraws(pass, gpu, draws);
    }
    std::vector<std::uint8_t> pixels(std::size_t(base.width) * std::size_t(base.height) * 4);
    target.readPixels(pixels.data(), base.width * 4);
    return pixels;
}

// PSNR over the colour channels of two W × H pictures whose pixels are in the same order,
// given by their rows (`rowA(y)`, `rowB(y)`).
template <class RowA, class RowB>
double psnrOfRows(int W, int H, const RowA& rowA, const RowB& rowB) {
    double sum = 0;
    for (int y = 0; y < H; ++y) {
        const auto* a = reinterpret_cast<const std::uint8_t*>(rowA(y));
        const auto* b = reinterpret_cast<const std::uint8_t*>(rowB(y));
        for (int i = 0; i < W * 4; ++i) {
            if (i % 4 == 3) continue;
            const double d = double(a[i]) - double(b[i]);
            sum += d * d;
        }
    }
    const double mse = sum / (3.0 * W * H);
    return mse <= 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace qm::testing
