// Cursor sprites: recorded images by id, the built-in arrow for everything that fails, and
// file names from the catalog that must stay inside the cursors folder.
#include <gtest/gtest.h>

#include <fstream>

#include "render/cursor_sprite_store.hpp"
#include "support/render_test_support.hpp"

namespace qm {
namespace {

using testing::TempFolder;

class CursorSpriteStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        QM_REQUIRE_GPU();
        cursors = folder.path() / "recording" / "cursors";
        std::filesystem::create_directories(cursors);
        QImage image(64, 48, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(0, 0, 255));
        ASSERT_TRUE(image.save(QString::fromStdString((cursors / "beam.png").string())));
        // A picture outside the cursors folder that a hostile catalog might point at.
        ASSERT_TRUE(image.save(QString::fromStdString((folder.path() / "outside.png").string())));
        catalog.entries = {
            {7, "beam.png", {3, 9}, {32, 24}, 2, "a"},
            {7, "other.png", {1, 1}, {10, 10}, 1, "b"},
            {8, "missing.png", {0, 0}, {16, 16}, 1, "c"},
            {9, "../../outside.png", {0, 0}, {16, 16}, 1, "d"},
            {10, "/etc/passwd", {0, 0}, {16, 16}, 1, "e"},
        };
    }

    static void expectArrow(const std::optional<CursorSprite>& sprite) {
        ASSERT_TRUE(sprite);
        EXPECT_EQ(sprite->hotspot, (Point2{5, 3}));
        EXPECT_EQ(sprite->pointSize, (Size2{28, 28}));
        EXPECT_EQ(sprite->texture->width(), 336);
        EXPECT_EQ(sprite->texture->height(), 336);
    }

    TempFolder folder;
    std::filesystem::path cursors;
    CursorCatalog catalog;
};

TEST_F(CursorSpriteStoreTest, LoadsARecordedImageOnceWithTheFirstEntryOfItsId) {
    CursorSpriteStore store(catalog, cursors);
    auto sprite = store.sprite(7, false);
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->hotspot, (Point2{3, 9}));
    EXPECT_EQ(sprite->pointSize, (Size2{32, 24}));
    EXPECT_EQ(sprite->texture->width(), 64);
    EXPECT_EQ(sprite->texture->mipLevelCount(), 7);
    EXPECT_EQ(store.sprite(7, false)->texture, sprite->texture);
    EXPECT_EQ(store.fileReads(), 1);
    expectArrow(store.sprite(7, true));
}

TEST_F(CursorSpriteStoreTest, FallsBackToTheArrowAndRetriesFailedIds) {
    CursorSpriteStore store(catalog, cursors);
    expectArrow(store.sprite(99, false));
    expectArrow(store.sprite(8, false));
    expectArrow(store.sprite(8, false));
    EXPECT_EQ(store.fileReads(), 2);
    CursorSpriteStore withoutFolder(catalog, std::nullopt);
    expectArrow(withoutFolder.sprite(7, false));

    // The arrow carries its whole mipmap chain.
    auto arrow = store.sprite(99, false);
    EXPECT_EQ(arrow->texture->mipLevelCount(), 9);
    EXPECT_EQ(arrow->texture->levelSize(8), (std::pair<int, int>{1, 1}));
    EXPECT_EQ(store.sprite(1, true)->texture, arrow->texture);
}

TEST_F(CursorSpriteStoreTest, NeverReadsOutsideTheCursorsFolder) {
    CursorSpriteStore store(catalog, cursors);
    expectArrow(store.sprite(9, false));
    expectArrow(store.sprite(10, false));
    EXPECT_EQ(store.fileReads(), 0);
}

TEST(CursorArrow, IsAWhiteArrowWithADarkOutlineAndSoftShadow) {
    const QImage arrow = CursorSpriteStore::paintBuiltinArrow();
    ASSERT_EQ(arrow.size(), QSize(336, 336));
    // Inside the arrow (points (8, 14) → pixels (96, 168)) white; the tip's outline dark.
    EXPECT_TRUE(testing::near(testing::pixelAt(arrow, 96, 168), {255, 255, 255, 255}, 2));
    EXPECT_LT(testing::pixelAt(arrow, 60, 40).r, 40);
    EXPECT_GT(testing::pixelAt(arrow, 60, 40).a, 200);
    EXPECT_EQ(testing::pixelAt(arrow, 300, 30).a, 0);
    // The shadow reaches below the arrow's lowest point (24.2 points → 290 pixels).
    EXPECT_GT(testing::pixelAt(arrow, 168, 300).a, 0);
}

}  // namespace
}  // namespace qm
