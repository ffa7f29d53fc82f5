// Screen-cast buffers as PipeWire hands them over: a window shared inside a larger picture
// comes out as the rectangle the video-crop metadata names, an area take's crop wins, and a
// buffer without (or with an empty) crop is the whole picture.
#include <gtest/gtest.h>

#include <spa/buffer/meta.h>

#include <vector>

#include "platform/capture/stream_buffer.hpp"

namespace qm {
namespace {

// A `width` × `height` BGRx picture whose pixel (x, y) has blue x and green y, with an optional
// video-crop metadata block, laid out as one PipeWire buffer.
struct SyntheticBuffer {
    std::vector<std::uint8_t> pixels;
    spa_chunk chunk{};
    spa_data data{};
    spa_meta_region region{};
    spa_meta meta{};
    spa_buffer buffer{};

    SyntheticBuffer(int width, int height, std::optional<spa_region> crop) {
        const int stride = width * 4 + 8;  // padded rows, as compositors send them
        pixels.assign(static_cast<std::size_t>(stride) * height, 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                std::uint8_t* p = pixels.data() + y * stride + x * 4;
                p[0] = static_cast<std::uint8_t>(x), p[1] = static_cast<std::uint8_t>(y), p[2] = 7;
            }
        chunk.offset = 0;
        chunk.size = static_cast<std::uint32_t>(pixels.size());
        chunk.stride = stride;
        data.type = SPA_DATA_MemPtr;
        data.maxsize = static_cast<std::uint32_t>(pixels.size());
        data.data = pixels.data();
        data.chunk = &chunk;
        buffer.n_datas = 1;
        buffer.datas = &data;
        if (crop) {
            region.region = *crop;
            meta.type = SPA_META_VideoCrop;
            meta.size = sizeof region;
            meta.data = &region;
            buffer.n_metas = 1;
            buffer.metas = &meta;
        }
    }
};

TEST(StreamBufferTest, AWindowInsideAMonitorSizedPictureIsCutToItsCropRectangle) {
    struct Case {
        const char* what;
        std::optional<spa_region> crop;
        std::optional<Rect2> area;
        int width, height, firstX, firstY;
    };
    const Case cases[] = {
        {"no metadata: the whole picture", std::nullopt, std::nullopt, 64, 48, 0, 0},
        {"the window's rectangle", spa_region{{10, 5}, {20, 12}}, std::nullopt, 20, 12, 10, 5},
        {"an empty crop: the whole picture", spa_region{{3, 3}, {0, 0}}, std::nullopt, 64, 48, 0, 0},
        {"a crop past the edge is clamped", spa_region{{50, 40}, {30, 30}}, std::nullopt, 14, 8, 50, 40},
        {"an area take's crop wins", spa_region{{10, 5}, {20, 12}}, Rect2{2, 3, 4, 5}, 4, 5, 2, 3},
    };
    for (const Case& c : cases) {
        SyntheticBuffer synthetic(64, 48, c.crop);
        const auto frame = bufferPicture(&synthetic.buffer, StreamPixelFormat::bgrx, 64, 48, c.area);
        ASSERT_TRUE(frame) << c.what;
        EXPECT_EQ(frame->width, c.width) << c.what;
        EXPECT_EQ(frame->height, c.height) << c.what;
        const std::uint8_t* first = frame->pixel(0, 0);
        EXPECT_EQ(first[0], c.firstX) << c.what;
        EXPECT_EQ(first[1], c.firstY) << c.what;
        EXPECT_EQ(first[3], 255) << c.what;
        const std::uint8_t* last = frame->pixel(frame->width - 1, frame->height - 1);
        EXPECT_EQ(last[0], c.firstX + c.width - 1) << c.what;
        EXPECT_EQ(last[1], c.firstY + c.height - 1) << c.what;
    }
}

TEST(StreamBufferTest, ABufferWithoutPixelsGivesNoFrame) {
    SyntheticBuffer synthetic(8, 8, std::nullopt);
    synthetic.data.data = nullptr;
    EXPECT_FALSE(bufferPicture(&synthetic.buffer, StreamPixelFormat::bgrx, 8, 8, std::nullopt));
    SyntheticBuffer shorter(8, 8, std::nullopt);
    shorter.data.maxsize = 16;  // less than the picture needs
    EXPECT_FALSE(bufferPicture(&shorter.buffer, StreamPixelFormat::bgrx, 8, 8, std::nullopt));
    EXPECT_FALSE(bufferVideoCrop(nullptr));
}

}  // namespace
}  // namespace qm
