#include "platform/media/gif_writer.hpp"

#include <gtest/gtest.h>

#include "core/package/file_io.hpp"
#include "platform/media/media_error.hpp"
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
