#include "platform/media/gif_quantizer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/media/media_error.hpp"
#include "platform/media/pixel_buffer.hpp"

namespace qm {
namespace {

constexpr int W = 160;
constexpr int H = 100;

std::uint32_t rgb(int r, int g, int b) {
    return (static_cast<std::uint32_t>(r) << 16) | (static_cast<std::uint32_t>(g) << 8) | static_cast<std::uint32_t>(b);
}

void put(PixelBuffer& p, int x, int y, std::uint32_t colour) {
    std::uint8_t* px = p.row(y) + static_cast<std::size_t>(x) * 4;
    px[0] = colour & 0xFF;
    px[1] = (colour >> 8) & 0xFF;
    px[2] = (colour >> 16) & 0xFF;
    px[3] = 255;
}

std::uint32_t at(const PixelBuffer& p, int x, int y) {
    const std::uint8_t* px = p.pixel(x, y);
    return rgb(px[2], px[1], px[0]);
}

// A screen-like frame with far more than 256 colours: a diagonal two-colour gradient behind
// a flat white card with dark lines of "text" on it.
PixelBuffer screenFrame() {
    PixelBuffer p(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) put(p, x, y, rgb(20 + x * 200 / W, 40 + y * 150 / H, 200 - (x + y) * 120 / (W + H)));
    for (int y = 20; y < 80; ++y)
        for (int x = 40; x < 120; ++x) put(p, x, y, rgb(255, 255, 255));
    for (int line = 0; line < 4; ++line)
        for (int x = 48; x < 110 - line * 9; ++x) put(p, x, 30 + line * 12, rgb(40, 44, 52));
    return p;
}

std::optional<IndexedPicture> next(GifQuantizer& q, const PixelBuffer& p) { return q.nextPicture(p.bytes.data(), p.bytesPerRow); }

double psnr(const GifQuantizer& q, const PixelBuffer& p) {
    double sum = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const std::uint32_t a = q.shown()[static_cast<std::size_t>(y * W + x)];
            const std::uint32_t b = at(p, x, y);
            for (int shift : {0, 8, 16}) {
                const double d = static_cast<double>((a >> shift) & 0xFF) - static_cast<double>((b >> shift) & 0xFF);
                sum += d * d;
            }
        }
    const double mse = sum / (3.0 * W * H);
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

TEST(GifQuantizer, FirstPictureIsWholeCloseAndKeepsFlatColoursExact) {
    GifQuantizer q(W, H);
    const PixelBuffer frame = screenFrame();
    const auto picture = next(q, frame);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->left, 0);
    EXPECT_EQ(picture->top, 0);
    EXPECT_EQ(picture->width, W);
    EXPECT_EQ(picture->height, H);
    EXPECT_FALSE(picture->transparentIndex);
    EXPECT_GE(psnr(q, frame), 36.0);
    // The white card and the text take their exact colours: no dither noise on flat areas.
    int wrong = 0;
    for (int y = 20; y < 80; ++y)
        for (int x = 40; x < 120; ++x) wrong += (q.shown()[static_cast<std::size_t>(y * W + x)] & 0xFFFFFF) != at(frame, x, y);
    EXPECT_EQ(wrong, 0);
}

TEST(GifQuantizer, StillOrBarelyChangedFramesAddNothing) {
    GifQuantizer q(W, H);
    PixelBuffer frame = screenFrame();
    ASSERT_TRUE(next(q, frame));
    const auto shownBefore = q.shown();
    EXPECT_FALSE(next(q, frame));
    // Decoder noise of one level over the whole frame is no change either.
    std::mt19937 random(3);
    PixelBuffer noisy = frame;
    for (auto& byte : noisy.bytes) {
        const int v = byte + static_cast<int>(random() % 3) - 1;
        byte = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
    }
    EXPECT_FALSE(next(q, noisy));
    EXPECT_EQ(q.shown(), shownBefore);
}

TEST(GifQuantizer, StoresOnlyTheChangedRectangleAndLeavesTheRestShowing) {
    GifQuantizer q(W, H);
    PixelBuffer frame = screenFrame();
    ASSERT_TRUE(next(q, frame));
    const auto shownBefore = q.shown();
    // A cursor-sized change on the gradient, with an unchanged hole inside its rectangle.
    PixelBuffer moved = frame;
    for (int y = 5; y < 15; ++y)
        for (int x = 130; x < 140; ++x)
            if (!(x == 135 && y == 10)) put(moved, x, y, rgb(0, 0, 0));
    const auto picture = next(q, moved);
    ASSERT_TRUE(picture);
    EXPECT_EQ((GifFileInfo::Rect{picture->left, picture->top, picture->width, picture->height}), (GifFileInfo::Rect{130, 5, 10, 10}));
    ASSERT_TRUE(picture->transparentIndex);
    EXPECT_EQ(picture->indices[static_cast<std::size_t>(5 * 10 + 5)], *picture->transparentIndex);
    int transparent = 0;
    for (const auto index : picture->indices) {
        EXPECT_LT(index, picture->colourCount);
        transparent += index == *picture->transparentIndex;
    }
    EXPECT_EQ(transparent, 1);
    // Everything outside the changed pixels shows exactly what it showed before.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const bool inside = x >= 130 && x < 140 && y >= 5 && y < 15 && !(x == 135 && y == 10);
            const std::size_t i = static_cast<std::size_t>(y * W + x);
            if (inside) {
                EXPECT_EQ(q.shown()[i] & 0xFFFFFF, 0u) << x << "," << y;
            } else {
                ASSERT_EQ(q.shown()[i], shownBefore[i]) << x << "," << y;
            }
        }
}

TEST(GifQuantizer, SlowFadeNeverDriftsFurtherThanTheTolerance) {
    // A flat area brightening by one level a frame is stored every other frame: what is shown
    // stays within one level of the frame, however long the fade runs.
    GifQuantizer q(W, H);
    PixelBuffer frame(W, H);
    int stored = 0;
    for (int level = 100; level < 140; ++level) {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) put(frame, x, y, rgb(level, level, level));
        stored += next(q, frame).has_value();
        for (const auto shown : q.shown()) ASSERT_LE(std::abs(static_cast<int>(shown & 0xFF) - level), 1) << level;
    }
    EXPECT_EQ(stored, 20);
}

TEST(GifQuantizer, RefusesSizesAGifCannotHave) {
    EXPECT_THROW(GifQuantizer(0, 10), MediaError);
    EXPECT_THROW(GifQuantizer(10, 70000), MediaError);
}

}  // namespace
}  // namespace qm
