#pragma once
// Keeps windows out of pictures that show them (a shared screen shows every window): where a
// window lies, the picture gets what it showed there the last time no such window covered
// it; where it never did, what lies around the place, blended across it from its edges (never
// a block of one colour). A window stays covered for a moment after it went (or moved), since
// a picture shows the screen a little after it was drawn.
#include <chrono>
#include <memory>
#include <vector>

#include "core/model/geometry.hpp"
#include "platform/media/pixel_buffer.hpp"

namespace qm {

class WindowCover {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration afterglow = std::chrono::milliseconds(250);
    // Pixels around each window's rectangle covered with it: the shadow the desktop draws.
    static constexpr int margin = 24;

    // `windows` in the picture's pixels, those to leave out now; `kept`, windows that stay in
    // the picture but are no screen beneath another (the program's own windows that are shown).
    // The picture itself is never changed: a covered one is a copy. Every picture teaches the
    // cover what lies outside all of them.
    std::shared_ptr<PixelBuffer> apply(const std::shared_ptr<PixelBuffer>& picture, const std::vector<Rect2>& windows,
                                       Clock::time_point now, const std::vector<Rect2>& kept = {});

private:
    struct Box {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // x1, y1 past the end
        friend bool operator==(const Box&, const Box&) = default;
    };
    struct Seen {
        Box box;
        Clock::time_point last;
    };

    Box boxOf(const Rect2& window, const PixelBuffer& picture) const;
    void learn(const PixelBuffer& picture, const std::vector<Box>& covered);
    // Fills the pixels of `out` marked in `hole_` from the nearest pixels outside it on the same
    // row and column, each weighted by its nearness.
    void fillHoles(PixelBuffer& out, const Box& bounds);

    std::vector<Seen> recent_;
    PixelBuffer plate_;                // the screen without the windows, where known
    std::vector<std::uint8_t> known_;  // per pixel of `plate_`
    std::vector<std::uint8_t> hole_;   // per pixel: covered, and never seen
    std::vector<float> sums_;          // per pixel of a hole's bounds: B, G, R, A and weight
};

}  // namespace qm
