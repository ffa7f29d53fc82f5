// Leaving windows out of a shared screen's pictures: what the screen showed beneath them, what
// lies around them blended across where it never showed, and a moment's cover after a window went.
#include "platform/capture/window_cover.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace qm {
namespace {

using namespace std::chrono_literals;

struct Colour {
    std::uint8_t b, g, r;
    friend bool operator==(const Colour&, const Colour&) = default;
};

// A 256×192 screen: a left half of one colour, a right half of another.
std::shared_ptr<PixelBuffer> screen(Colour left, Colour right) {
    auto p = std::make_shared<PixelBuffer>(256, 192);
    for (int y = 0; y < p->height; ++y)
        for (int x = 0; x < p->width; ++x) {
            const Colour c = x < 128 ? left : right;
            std::uint8_t* px = p->row(y) + x * 4;
            px[0] = c.b, px[1] = c.g, px[2] = c.r, px[3] = 255;
        }
    return p;
}

// A window painted into a picture.
std::shared_ptr<PixelBuffer> withWindow(std::shared_ptr<PixelBuffer> base, const Rect2& r, Colour c) {
    auto p = std::make_shared<PixelBuffer>(*base);
    for (int y = int(r.y); y < int(r.maxY()); ++y)
        for (int x = int(r.x); x < int(r.maxX()); ++x) {
            std::uint8_t* px = p->row(y) + x * 4;
            px[0] = c.b, px[1] = c.g, px[2] = c.r, px[3] = 255;
        }
    return p;
}

Colour at(const PixelBuffer& p, int x, int y) {
    const std::uint8_t* px = p.pixel(x, y);
    return {px[0], px[1], px[2]};
}

bool showsColour(const PixelBuffer& p, const Rect2& r, Colour c) {
    for (int y = int(r.y); y < int(r.maxY()); ++y)
        for (int x = int(r.x); x < int(r.maxX()); ++x)
            if (at(p, x, y) == c) return true;
    return false;
}

constexpr Colour sea{200, 80, 20}, sand{40, 180, 230}, capsule{30, 30, 30};
const Rect2 bar{100, 120, 60, 20};  // across both halves

TEST(WindowCoverTest, AWindowShowsWhatTheScreenShowedBeneathItBeforeItCame) {
    WindowCover cover;
    const auto t = WindowCover::Clock::now();
    const auto before = screen(sea, sand);
    EXPECT_EQ(cover.apply(before, {}, t), before) << "nothing to leave out: the picture itself";
    const auto covered = cover.apply(withWindow(before, bar, capsule), {bar}, t + 16ms);
    ASSERT_TRUE(covered);
    EXPECT_FALSE(showsColour(*covered, bar.insetBy(-WindowCover::margin, -WindowCover::margin), capsule));
    EXPECT_EQ(at(*covered, 110, 130), sea);
    EXPECT_EQ(at(*covered, 150, 130), sand);
    EXPECT_EQ(at(*covered, 5, 5), sea);
    // Outside the window the picture moves on: the new screen, not the remembered one.
    const auto later = screen(sand, sea);
    const auto next = cover.apply(withWindow(later, bar, capsule), {bar}, t + 32ms);
    EXPECT_EQ(at(*next, 5, 5), sand);
    EXPECT_EQ(at(*next, 110, 130), sea) << "beneath the window: the last screen that showed it";
}

TEST(WindowCoverTest, WhereTheScreenNeverShowedItAWindowTakesTheColourAroundIt) {
    WindowCover cover;
    const auto t = WindowCover::Clock::now();
    const Rect2 inSand{170, 40, 30, 20};
    const auto covered = cover.apply(withWindow(screen(sea, sand), inSand, capsule), {inSand}, t);
    EXPECT_FALSE(showsColour(*covered, inSand, capsule));
    EXPECT_EQ(at(*covered, 185, 50), sand);
}

bool between(int value, int a, int b) { return value >= std::min(a, b) - 1 && value <= std::max(a, b) + 1; }

TEST(WindowCoverTest, WindowsOnScreenFromTheFirstPictureAreCoveredWithWhatLiesAroundThemNeverABlock) {
    // Windows there before the first picture, the screen beneath them never seen: a bar across
    // both halves at the bottom edge, and a capsule inside the bar's place (whose own
    // surroundings are all covered too). Each covered pixel continues the screen around it.
    const Rect2 wide{60, 150, 136, 42}, inner{110, 170, 36, 22};
    struct Case {
        const char* name;
        std::vector<Rect2> windows;
    };
    for (const Case& c : {Case{"a bar at the bottom edge", {wide}}, Case{"a capsule within the bar", {wide, inner}}}) {
        SCOPED_TRACE(c.name);
        WindowCover cover;
        auto picture = withWindow(screen(sea, sand), wide, capsule);
        picture = withWindow(picture, inner, Colour{0, 0, 0});
        const auto covered = cover.apply(picture, c.windows, WindowCover::Clock::now());
        Rect2 place = wide.insetBy(-WindowCover::margin, -WindowCover::margin);
        place.height = 192 - place.y;  // to the picture's bottom edge
        EXPECT_FALSE(showsColour(*covered, place, capsule));
        EXPECT_FALSE(showsColour(*covered, place, Colour{0, 0, 0})) << "no black the screen never showed";
        for (int y = int(place.y); y < int(place.maxY()); y += 7)
            for (int x = int(place.x); x < int(place.maxX()); x += 5) {
                const Colour p = at(*covered, x, y);
                EXPECT_TRUE(between(p.b, sea.b, sand.b) && between(p.g, sea.g, sand.g) && between(p.r, sea.r, sand.r))
                    << x << ", " << y;
            }
        // Sea on the left of the place, sand on its right: no one colour across the halves.
        const auto near = [](Colour a, Colour b) {
            return std::abs(a.b - b.b) + std::abs(a.g - b.g) + std::abs(a.r - b.r) <= 12;
        };
        EXPECT_TRUE(near(at(*covered, int(place.x) + 1, 180), sea));
        EXPECT_TRUE(near(at(*covered, int(place.maxX()) - 2, 180), sand));
    }
}

TEST(WindowCoverTest, AShownWindowOfTheProgramIsNoScreenBeneathOneLeftOutLater) {
    // The program's window stays in the pictures a while (it is not left out yet, or the user
    // shows the program's windows); once it is left out, the cover shows the screen that lay
    // beneath it before, never the window itself.
    WindowCover cover;
    const auto t = WindowCover::Clock::now();
    const auto empty = screen(sea, sand);
    cover.apply(empty, {}, t);
    const auto shown = withWindow(empty, bar, capsule);
    EXPECT_EQ(cover.apply(shown, {}, t + 10ms, {bar}), shown) << "kept in the picture";
    const auto covered = cover.apply(shown, {bar}, t + 20ms);
    EXPECT_FALSE(showsColour(*covered, bar, capsule));
    EXPECT_EQ(at(*covered, 110, 130), sea);
    EXPECT_EQ(at(*covered, 150, 130), sand);
}

TEST(WindowCoverTest, AWindowThatWentOrMovedStaysCoveredForAMoment) {
    WindowCover cover;
    const auto t = WindowCover::Clock::now();
    const auto empty = screen(sea, sand);
    cover.apply(empty, {}, t);
    cover.apply(withWindow(empty, bar, capsule), {bar}, t + 10ms);
    // The window moved; the picture, drawn a little earlier, still shows it at the old place.
    const Rect2 moved = bar.offsetBy(0, -80);
    const auto lagging = cover.apply(withWindow(empty, bar, capsule), {moved}, t + 20ms);
    EXPECT_FALSE(showsColour(*lagging, bar, capsule));
    // Long after, the old place is the screen's again.
    const auto fresh = withWindow(empty, bar, capsule);
    const auto after = cover.apply(fresh, {}, t + 20ms + WindowCover::afterglow + 1ms);
    EXPECT_EQ(after, fresh);
}

TEST(WindowCoverTest, AWindowPartlyOffThePictureAndAPictureOfAnotherSizeAreCoveredToo) {
    WindowCover cover;
    const auto t = WindowCover::Clock::now();
    cover.apply(screen(sea, sand), {}, t);
    const Rect2 corner{-10, -10, 20, 20};
    const auto covered = cover.apply(withWindow(screen(sea, sand), {0, 0, 10, 10}, capsule), {corner}, t + 10ms);
    EXPECT_EQ(at(*covered, 0, 0), sea);
    // A new size (the stream renegotiated) forgets what it knew and covers all the same.
    auto big = std::make_shared<PixelBuffer>(512, 384);
    std::memset(big->bytes.data(), 255, big->bytes.size());
    const Rect2 window{300, 300, 10, 10};
    const auto bigCovered = cover.apply(withWindow(big, window, capsule), {window}, t + 20ms);
    EXPECT_FALSE(showsColour(*bigCovered, window, capsule));
}

}  // namespace
}  // namespace qm
