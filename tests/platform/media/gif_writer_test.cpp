#include "platform/media/gif_writer.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "core/package/file_io.hpp"
#include "platform/media/media_error.hpp"
#include "platform/media/video_reader.hpp"
#include "media_test_support.hpp"

namespace qm {
namespace {

IndexedPicture picture(int width, int height, std::uint32_t colour) {
    IndexedPicture p;
    p.width = width;
    p.height = height;
    p.indices.assign(static_cast<std::size_t>(width * height), 1);
    for (int x = 0; x < width; ++x) p.indices[static_cast<std::size_t>(x)] = 0;
    p.palette[0] = 0xFF000000;
    p.palette[1] = colour;
    return p;
}

// Pictures as the GIF shows them, decoded by FFmpeg: one 0xRRGGBB per pixel.
std::vector<std::vector<std::uint32_t>> decodedPictures(const std::filesystem::path& path) {
    std::vector<std::vector<std::uint32_t>> out;
    VideoReader reader(path);
    while (auto frame = reader.nextFrame()) {
        const PixelBuffer& p = *frame->pixels;
        std::vector<std::uint32_t> rgb;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                const std::uint8_t* px = p.pixel(x, y);
                rgb.push_back((std::uint32_t{px[2]} << 16) | (std::uint32_t{px[1]} << 8) | px[0]);
            }
        out.push_back(std::move(rgb));
    }
    return out;
}

// Draws a picture over what the GIF showed before, as a decoder does.
void drawOver(std::vector<std::uint32_t>& shown, int imageWidth, const IndexedPicture& p) {
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const int index = p.indices[static_cast<std::size_t>(y * p.width + x)];
            if (p.transparentIndex && index == *p.transparentIndex) continue;
            shown[static_cast<std::size_t>((p.top + y) * imageWidth + p.left + x)] = p.palette[static_cast<std::size_t>(index)] & 0xFFFFFFu;
        }
}

TEST(GifWriter, DecodesToThePicturesDrawnOverEachOther) {
    constexpr int w = 97, h = 61;
    std::mt19937 random(7);
    // Noise in all 256 colours fills the code table several times over; two colours take the
    // smallest code size; a rectangle with holes leaves the picture before showing through.
    IndexedPicture noise;
    noise.width = w;
    noise.height = h;
    for (int i = 0; i < 256; ++i) noise.palette[static_cast<std::size_t>(i)] = 0xFF000000u | (random() & 0xFFFFFFu);
    noise.indices.resize(w * h);
    for (auto& v : noise.indices) v = static_cast<std::uint8_t>(random());

    IndexedPicture stripes;
    stripes.width = w;
    stripes.height = h;
    stripes.colourCount = 2;
    stripes.palette[0] = 0xFF102030;
    stripes.palette[1] = 0xFFF0E0D0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) stripes.indices.push_back(static_cast<std::uint8_t>((x / 3 + y) % 2));

    IndexedPicture patch;
    patch.left = 20;
    patch.top = 11;
    patch.width = 30;
    patch.height = 17;
    patch.colourCount = 5;
    patch.palette = {0xFFFF0000, 0xFF00FF00, 0, 0xFF0000FF, 0xFFFFFFFF};
    patch.transparentIndex = 2;
    for (int i = 0; i < patch.width * patch.height; ++i) patch.indices.push_back(static_cast<std::uint8_t>(i % 7 % 5));

    const std::vector<std::vector<IndexedPicture>> sequences = {{noise}, {stripes, patch}, {noise, patch, stripes}};
    for (const auto& pictures : sequences) {
        testing::ScratchFolder folder;
        const auto path = folder / "round.gif";
        GifWriter writer(path, w, h);
        std::vector<std::vector<std::uint32_t>> expected;
        std::vector<std::uint32_t> shown(static_cast<std::size_t>(w * h), 0);
        for (const auto& p : pictures) {
            writer.appendFrame(p, 0.1);
            drawOver(shown, w, p);
            expected.push_back(shown);
        }
        writer.finish();
        EXPECT_EQ(decodedPictures(path), expected) << pictures.size() << " pictures";
        std::vector<GifFileInfo::Rect> rects;
        for (const auto& p : pictures) rects.push_back({p.left, p.top, p.width, p.height});
        EXPECT_EQ(inspectGif(path).rects, rects);
    }
}

TEST(GifWriter, RefusesPicturesThatDoNotFit) {
    testing::ScratchFolder folder;
    GifWriter writer(folder / "c.gif", 20, 10);
    const IndexedPicture good = picture(5, 5, 0xFFFFFFFF);
    struct Case {
        const char* what;
        std::function<void(IndexedPicture&)> change;
    };
    const std::vector<Case> cases = {
        {"past the right edge", [](IndexedPicture& p) { p.left = 16; }},
        {"past the bottom edge", [](IndexedPicture& p) { p.top = 6; }},
        {"above the image", [](IndexedPicture& p) { p.top = -1; }},
        {"indices missing", [](IndexedPicture& p) { p.indices.pop_back(); }},
        {"an index past the palette", [](IndexedPicture& p) { p.colourCount = 1; }},
        {"transparency past the palette", [](IndexedPicture& p) { p.colourCount = 2, p.transparentIndex = 2; }},
        {"an empty palette", [](IndexedPicture& p) { p.colourCount = 0; }},
    };
    for (const auto& c : cases) {
        IndexedPicture p = good;
        c.change(p);
        EXPECT_THROW(writer.appendFrame(p, 0.1), MediaError) << c.what;
    }
    IndexedPicture corner = good;
    corner.left = 15;
    corner.top = 5;
    writer.appendFrame(corner, 0.1);
    writer.finish();
    EXPECT_EQ(inspectGif(folder / "c.gif").rects, (std::vector<GifFileInfo::Rect>{{15, 5, 5, 5}}));
}

TEST(GifWriter, LoopsForEverWithEachPicturesDelay) {
    testing::ScratchFolder folder;
    const auto path = folder / "a.gif";
    GifWriter writer(path, 40, 30);
    writer.appendFrame(picture(40, 30, 0xFFFF0000), 0.07);
    writer.appendFrame(picture(40, 30, 0xFF00FF00), 0.2);
    writer.appendFrame(picture(40, 30, 0xFF0000FF), 0.05);
    writer.finish();
    const GifFileInfo info = inspectGif(path);
    EXPECT_EQ(info.width, 40);
    EXPECT_EQ(info.height, 30);
    EXPECT_EQ(info.loopCount, 0);
    EXPECT_EQ(info.delays, (std::vector<int>{7, 20, 5}));
    // Everything in the folder is the finished file: no temporary sibling stays behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

TEST(GifWriter, CancelledOrEmptyLeavesThePreviousFileAlone) {
    testing::ScratchFolder folder;
    const auto path = folder / "b.gif";
    writeFileAtomically(path, "previous");
    {
        GifWriter writer(path, 8, 8);
        writer.appendFrame(picture(8, 8, 0xFFFFFFFF), 0.1);
        writer.cancel();
    }
    {
        GifWriter writer(path, 8, 8);
        writer.appendFrame(picture(8, 8, 0xFFFFFFFF), 0.1);
    }  // destroyed unfinished
    {
        GifWriter writer(path, 8, 8);
        EXPECT_THROW(writer.finish(), MediaError);
    }
    EXPECT_EQ(readWholeFile(path), "previous");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
    EXPECT_THROW(inspectGif(path), MediaError);
}

}  // namespace
}  // namespace qm
