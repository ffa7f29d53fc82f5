// The pointer pictures of a screen-cast stream on their way into a take's cursor catalog. A
// desktop that sends a new pointer's picture first with the previous pointer's hot spot and
// then again with its own (as mutter does) still leaves one entry per picture, with the hot
// spot the pointer has, and one PNG each.
#include <gtest/gtest.h>

#include <spa/buffer/meta.h>
#include <spa/param/video/raw.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "capture/cursor_image_cache.hpp"
#include "core/package/file_io.hpp"
#include "platform/capture/cursor_pictures.hpp"
#include "platform/capture/stream_buffer.hpp"
#include "support/scratch_folder.hpp"

namespace qm {
namespace {

namespace fs = std::filesystem;

struct Picture {
    int size;
    std::uint8_t shade;  // every pixel's grey, opaque
};
constexpr Picture arrow{16, 0x20}, cross{24, 0xe0};

// One PipeWire buffer whose cursor metadata places the pointer and, when `picture` is given,
// carries a BGRA bitmap of it with the hot spot (`hx`, `hy`).
struct CursorBuffer {
    std::vector<std::uint8_t> bytes;
    spa_meta meta{};
    spa_buffer buffer{};

    CursorBuffer(const Picture* picture, int hx, int hy, int x = 300, int y = 200) {
        const int side = picture ? picture->size : 0;
        bytes.assign(sizeof(spa_meta_cursor) + sizeof(spa_meta_bitmap) + static_cast<std::size_t>(side) * side * 4, 0);
        auto* cursor = reinterpret_cast<spa_meta_cursor*>(bytes.data());
        cursor->id = 1;
        cursor->position = {x, y};
        if (picture) {
            cursor->hotspot = {hx, hy};
            cursor->bitmap_offset = sizeof(spa_meta_cursor);
            auto* bitmap = reinterpret_cast<spa_meta_bitmap*>(bytes.data() + sizeof(spa_meta_cursor));
            bitmap->format = SPA_VIDEO_FORMAT_BGRA;
            bitmap->size = {static_cast<std::uint32_t>(side), static_cast<std::uint32_t>(side)};
            bitmap->stride = side * 4;
            bitmap->offset = sizeof(spa_meta_bitmap);
            std::uint8_t* pixels = bytes.data() + sizeof(spa_meta_cursor) + sizeof(spa_meta_bitmap);
            for (int i = 0; i < side * side; ++i) {
                pixels[i * 4] = pixels[i * 4 + 1] = pixels[i * 4 + 2] = picture->shade;
                pixels[i * 4 + 3] = 255;
            }
        }
        meta.type = SPA_META_Cursor;
        meta.size = static_cast<std::uint32_t>(bytes.size());
        meta.data = bytes.data();
        buffer.n_metas = 1;
        buffer.metas = &meta;
    }
};

struct TempPackage {
    testing::ScratchFolder folder;
    ProjectPackage package{folder / "take.qmproj"};
    TempPackage() { package.createDirectories(); }
};

TEST(StreamCursorCatalog, APictureSentFirstWithThePreviousPointersHotSpotIsStoredOnceWithItsOwn) {
    struct Sent {
        const Picture* picture;  // null: the pointer's place alone
        int hx, hy;
    };
    // The arrow, then the cross (first with the arrow's hot spot), the arrow again (first
    // with the cross's), the cross again; places alone in between.
    const Sent stream[] = {{&arrow, 4, 4},  {nullptr, 0, 0},  {&cross, 4, 4}, {&cross, 11, 11}, {nullptr, 0, 0},
                           {&arrow, 11, 11}, {&arrow, 4, 4}, {nullptr, 0, 0}, {&cross, 4, 4},   {&cross, 11, 11}};
    TempPackage temp;
    CursorImageCache cache(temp.package);
    CursorPictures pictures;
    std::vector<int> ids;
    for (const Sent& sent : stream) {
        CursorBuffer buffer(sent.picture, sent.hx, sent.hy);
        const auto cursor = bufferCursor(&buffer.buffer);
        ASSERT_TRUE(cursor);
        EXPECT_EQ(cursor->position, (Point2{300, 200}));
        ASSERT_EQ(cursor->picture.has_value(), sent.picture != nullptr);
        // Every picture reaches the catalog, the passing ones too (the worst a take can sample).
        if (cursor->picture) ids.push_back(*cache.idFor(pictures.remember(*cursor->picture)));
    }
    EXPECT_EQ(ids, (std::vector<int>{0, 1, 1, 0, 0, 1, 1}));
    cache.waitForWrites();
    const CursorCatalog catalog = temp.package.loadCursorCatalog();
    ASSERT_EQ(catalog.entries.size(), 2u);
    EXPECT_EQ(catalog.entries[0].hotspot, (Point2{4, 4}));
    EXPECT_EQ(catalog.entries[0].pointSize, (Size2{16, 16}));
    EXPECT_EQ(catalog.entries[1].hotspot, (Point2{11, 11}));
    EXPECT_EQ(catalog.entries[1].pointSize, (Size2{24, 24}));
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(temp.package.cursorsURL())) files += entry.path().extension() == ".png";
    EXPECT_EQ(files, 2u);
}

TEST(StreamCursorCatalog, AHotSpotOnlyEverSentWithAPictureStaysItsOwnAndBadMetadataGivesNoPicture) {
    CursorPictures pictures;
    // A picture seen once keeps the hot spot it came with; a new picture gets a new serial.
    CursorBuffer first(&cross, 11, 11), other(&arrow, 11, 11);
    const CursorImage a = pictures.remember(*bufferCursor(&first.buffer)->picture);
    const CursorImage b = pictures.remember(*bufferCursor(&other.buffer)->picture);
    EXPECT_NE(a.serial, b.serial);
    EXPECT_EQ(a.hotspotX, 11);
    EXPECT_EQ(b.hotspotX, 11);
    // A bitmap that reaches past its metadata is left out; the place still counts.
    CursorBuffer cut(&cross, 11, 11);
    cut.meta.size -= 4;
    const auto cursor = bufferCursor(&cut.buffer);
    ASSERT_TRUE(cursor);
    EXPECT_FALSE(cursor->picture);
    // Without a cursor id the metadata says nothing.
    reinterpret_cast<spa_meta_cursor*>(cut.bytes.data())->id = 0;
    EXPECT_FALSE(bufferCursor(&cut.buffer));
}

}  // namespace
}  // namespace qm
