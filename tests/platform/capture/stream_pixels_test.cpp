// Stream pictures into BGRA frames and cursor pixels: byte orders, crops and short buffers.
#include <gtest/gtest.h>

#include <array>

#include "platform/capture/stream_pixels.hpp"

namespace qm {
namespace {

// A 3 × 2 picture whose pixel (x, y) holds the bytes 10x+y+1, 100, 200, 50 in memory order,
// its rows padded to 16 bytes.
std::vector<std::uint8_t> picture() {
    std::vector<std::uint8_t> bytes(16 * 2, 0xee);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            std::uint8_t* p = bytes.data() + y * 16 + x * 4;
            p[0] = static_cast<std::uint8_t>(10 * x + y + 1), p[1] = 100, p[2] = 200, p[3] = 50;
        }
    return bytes;
}

TEST(StreamPixelsTest, EveryByteOrderBecomesBGRA) {
    struct Case {
        StreamPixelFormat format;
        std::array<int, 4> firstPixel;  // B, G, R, A of pixel (0, 0) after the copy
    };
    const Case cases[] = {
        {StreamPixelFormat::bgrx, {1, 100, 200, 255}},
        {StreamPixelFormat::bgra, {1, 100, 200, 50}},
        {StreamPixelFormat::rgbx, {200, 100, 1, 255}},
        {StreamPixelFormat::rgba, {200, 100, 1, 50}},
    };
    const std::vector<std::uint8_t> bytes = picture();
    for (const Case& c : cases) {
        const auto frame = streamPicture(bytes.data(), bytes.size(), 16, 3, 2, c.format, std::nullopt);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->width, 3);
        EXPECT_EQ(frame->height, 2);
        const std::uint8_t* p = frame->pixel(0, 0);
        EXPECT_EQ((std::array<int, 4>{p[0], p[1], p[2], p[3]}), c.firstPixel) << static_cast<int>(c.format);
    }
    // Cursor pixels: the same orders as ARGB values.
    EXPECT_EQ(cursorPixels(bytes.data(), 16, 3, 2, StreamPixelFormat::rgba)[0], 0x320164c8u);
    EXPECT_EQ(cursorPixels(bytes.data(), 16, 3, 2, StreamPixelFormat::bgra)[0], 0x32c86401u);
    EXPECT_EQ(cursorPixels(bytes.data(), 16, 3, 2, StreamPixelFormat::bgrx)[5], 0xffc86416u);
}

TEST(StreamPixelsTest, CropsAreClampedToThePictureAndShortBuffersRefused) {
    const std::vector<std::uint8_t> bytes = picture();
    struct Case {
        Rect2 crop;
        int width, height, firstX, firstY;
    };
    const Case cases[] = {
        {{1, 1, 2, 1}, 2, 1, 1, 1},     // inside
        {{2, 0, 5, 5}, 1, 2, 2, 0},     // running past the right and bottom edges
        {{-4, -4, 2, 2}, 2, 2, 0, 0},   // starting before the picture
        {{1, 0, 0, 0}, 1, 1, 1, 0},     // empty: one pixel
    };
    for (const Case& c : cases) {
        const auto frame = streamPicture(bytes.data(), bytes.size(), 16, 3, 2, StreamPixelFormat::bgrx, c.crop);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->width, c.width);
        EXPECT_EQ(frame->height, c.height);
        EXPECT_EQ(frame->pixel(0, 0)[0], 10 * c.firstX + c.firstY + 1);
    }
    // The last row needs only its pixels, not its padding; one byte fewer is too few.
    EXPECT_TRUE(streamPicture(bytes.data(), 16 + 12, 16, 3, 2, StreamPixelFormat::bgrx, std::nullopt));
    EXPECT_FALSE(streamPicture(bytes.data(), 16 + 11, 16, 3, 2, StreamPixelFormat::bgrx, std::nullopt));
    EXPECT_FALSE(streamPicture(bytes.data(), bytes.size(), 8, 3, 2, StreamPixelFormat::bgrx, std::nullopt));
}

}  // namespace
}  // namespace qm
