// Caption and keycap sprites: rounding of the size key, first-made-first-gone eviction,
// the highlighted word, and each style's padding, background and shadow.
#include <gtest/gtest.h>

#include "render/text_sprite_cache.hpp"
#include "support/render_test_support.hpp"

namespace qm {
namespace {

using Style = TextSpriteCache::Style;
using testing::pixelAt;

// The number of clearly yellow pixels (the highlight colour) in a sprite.
int yellowPixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            auto p = pixelAt(image, x, y);
            if (p.r > 200 && p.g > 150 && p.b < 120) ++count;
        }
    return count;
}

TEST(TextSpriteCache, KeysOnTheRoundedSizeAndForgetsTheFirstMadeBeyond64) {
    QM_REQUIRE_GPU();
    TextSpriteCache cache;
    auto first = cache.sprite("Hello", Style::captionPill(), 23.5);
    ASSERT_TRUE(first);
    EXPECT_EQ(cache.sprite("Hello", Style::captionPill(), 24.4)->texture, first->texture);
    EXPECT_NE(cache.sprite("Hello", Style::captionPill(), 24.5)->texture, first->texture);
    EXPECT_EQ(cache.paintCount(), 2);
    // Styles other than the highlight ignore the word number.
    EXPECT_EQ(cache.sprite("Hello", Style{Style::Kind::captionPill, 3}, 24)->texture, first->texture);

    for (int i = 0; i < 63; ++i) {
        cache.sprite("line " + std::to_string(i), Style::captionPlain(), 12);
        if (i == 10) {
            EXPECT_EQ(cache.sprite("Hello", Style::captionPill(), 24)->texture, first->texture);
        }
    }
    EXPECT_EQ(cache.paintCount(), 65);
    // Asked for in between, the first sprite made is still the first to go.
    EXPECT_NE(cache.sprite("Hello", Style::captionPill(), 24)->texture, first->texture);
    EXPECT_EQ(cache.paintCount(), 66);
}

TEST(TextSpriteCache, HighlightsOnlyTheActiveWordSplitAtSingleSpaces) {
    EXPECT_EQ(yellowPixels(TextSpriteCache::rasterize("one two six", Style::captionPill(), 24)), 0);
    const QImage second = TextSpriteCache::rasterize("one two six", Style::captionHighlight(1), 24);
    EXPECT_GT(yellowPixels(second), 20);
    // The highlighted pixels lie in the middle third of the line only.
    for (int y = 0; y < second.height(); ++y)
        for (int x = 0; x < second.width(); ++x) {
            auto p = pixelAt(second, x, y);
            if (p.r > 200 && p.g > 150 && p.b < 120) {
                EXPECT_GT(x, second.width() / 3);
                EXPECT_LT(x, second.width() * 2 / 3);
            }
        }
    EXPECT_EQ(yellowPixels(TextSpriteCache::rasterize("one  two six", Style::captionHighlight(1), 24)), 0);
    EXPECT_EQ(yellowPixels(TextSpriteCache::rasterize("one two six", Style::captionHighlight(5), 24)), 0);
    EXPECT_EQ(yellowPixels(TextSpriteCache::rasterize("one two six", Style::captionHighlight(-1), 24)), 0);
}

TEST(TextSpriteCache, SizesBackgroundsAndShadowsFollowTheStyle) {
    // 0.8 s instead of 0.65 s of padding on each side (measured without text, since the two
    // styles' weights may map to fonts of different widths).
    const QImage keycap = TextSpriteCache::rasterize("", Style::keycap(), 20);
    const QImage pill = TextSpriteCache::rasterize("", Style::captionPill(), 20);
    EXPECT_EQ(keycap.width(), 32);
    EXPECT_EQ(pill.width(), 26);
    EXPECT_GT(keycap.height(), pill.height());
    EXPECT_GT(pixelAt(pill, pill.width() / 2, 1).a, 150);

    const QImage plain = TextSpriteCache::rasterize("Wide plain", Style::captionPlain(), 30);
    EXPECT_EQ(pixelAt(plain, 0, 0).a, 0);
    EXPECT_EQ(pixelAt(plain, plain.width() - 1, plain.height() - 1).a, 0);
    // Below the glyphs' baseline there is a dark, partly transparent shadow.
    bool shadow = false;
    for (int y = plain.height() / 2; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x) {
            auto p = pixelAt(plain, x, y);
            if (p.a > 30 && p.a < 230 && p.r < p.a / 2) shadow = true;
        }
    EXPECT_TRUE(shadow);

    // No text: the padding and the background alone.
    EXPECT_GT(pixelAt(pill, 13, pill.height() / 2).a, 150);
}

// A caption of one enormous word: what can show is drawn (once, then taken from the cache),
// instead of laying out every character each frame for a picture too wide to be made.
TEST(TextSpriteCache, AHugeLineIsCutToWhatCanShow) {
    QM_REQUIRE_GPU();
    TextSpriteCache cache;
    for (const std::string& huge : {std::string(200000, 'W'), std::string(200000, 'i'), [] {
             std::string text;
             for (int i = 0; i < 100000; ++i) text += "\xF0\x9F\x98\x80";  // a character outside the basic plane
             return text;
         }()}) {
        const int before = cache.paintCount();
        const auto sprite = cache.sprite(huge, Style::captionPill(), 40);
        ASSERT_TRUE(sprite);
        EXPECT_LE(sprite->width, TextSpriteCache::largestSide);
        EXPECT_GT(sprite->width, 1000);
        EXPECT_TRUE(cache.sprite(huge, Style::captionPill(), 40));
        EXPECT_EQ(cache.paintCount(), before + 1);
    }
    // The start of the line is what shows.
    const QImage cut = TextSpriteCache::rasterize(std::string(200000, 'W'), Style::captionPlain(), 12);
    const QImage whole = TextSpriteCache::rasterize("WWWW", Style::captionPlain(), 12);
    EXPECT_EQ(cut.height(), whole.height());
    EXPECT_EQ(cut.copy(0, 0, whole.width() / 2, whole.height()), whole.copy(0, 0, whole.width() / 2, whole.height()));
}

// Cut to a width, a 200,000-character word keeps its normal line height and shows its
// leading characters, ended by an ellipsis; a line that fits is left whole.
TEST(TextSpriteCache, ALineCutToAWidthKeepsItsSizeAndBeginning) {
    QM_REQUIRE_GPU();
    std::string huge;
    for (int i = 0; i < 20000; ++i) huge += "Quillmere ";
    huge.resize(200000);
    const QImage cut = TextSpriteCache::rasterize(huge, Style::captionPill(), 40, 800);
    const QImage start = TextSpriteCache::rasterize("Quillmere Quill", Style::captionPill(), 40);
    ASSERT_FALSE(cut.isNull());
    EXPECT_LE(cut.width(), 800);
    EXPECT_GT(cut.width(), 700);
    EXPECT_EQ(cut.height(), start.height());
    // The first word is drawn as it is on its own (left of the pill's rounded end).
    const int from = 30, span = start.width() / 2 - from;
    EXPECT_EQ(cut.copy(from, 0, span, cut.height()), start.copy(from, 0, span, start.height()));
    // The ellipsis: the right end of the cut line is not a copy of a plain line's.
    const QImage plain = TextSpriteCache::rasterize(huge.substr(0, 60), Style::captionPill(), 40);
    EXPECT_NE(cut.copy(cut.width() - 60, 0, 40, cut.height()), plain.copy(cut.width() - 60, 0, 40, plain.height()));

    EXPECT_EQ(TextSpriteCache::rasterize("Short", Style::captionPill(), 40, 800),
              TextSpriteCache::rasterize("Short", Style::captionPill(), 40));

    TextSpriteCache cache;
    const auto sprite = cache.sprite(huge, Style::captionPill(), 40, 800);
    ASSERT_TRUE(sprite);
    EXPECT_LE(sprite->width, 800);
    EXPECT_EQ(sprite->height, start.height());
    EXPECT_TRUE(cache.sprite(huge, Style::captionPill(), 40, 800));
    EXPECT_EQ(cache.paintCount(), 1);
}

}  // namespace
}  // namespace qm
