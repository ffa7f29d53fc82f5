#include "platform/capture/window_cover.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace qm {

WindowCover::Box WindowCover::boxOf(const Rect2& w, const PixelBuffer& picture) const {
    const Box box{static_cast<int>(std::floor(w.minX())) - margin, static_cast<int>(std::floor(w.minY())) - margin,
                  static_cast<int>(std::ceil(w.maxX())) + margin, static_cast<int>(std::ceil(w.maxY())) + margin};
    return {std::max(box.x0, 0), std::max(box.y0, 0), std::min(box.x1, picture.width), std::min(box.y1, picture.height)};
}

std::shared_ptr<PixelBuffer> WindowCover::apply(const std::shared_ptr<PixelBuffer>& picture,
                                                const std::vector<Rect2>& windows, Clock::time_point now,
                                                const std::vector<Rect2>& kept) {
    if (!picture || picture->width <= 0 || picture->height <= 0) return picture;
    for (const Rect2& w : windows) {
        const Box box = boxOf(w, *picture);
        if (box.x0 >= box.x1 || box.y0 >= box.y1) continue;
        const auto same = std::find_if(recent_.begin(), recent_.end(), [&](const Seen& s) { return s.box == box; });
        if (same != recent_.end())
            same->last = now;
        else
            recent_.push_back({box, now});
    }
    std::erase_if(recent_, [&](const Seen& s) { return now - s.last > afterglow; });
    std::vector<Box> covered;
    for (const Seen& s : recent_) covered.push_back(s.box);

    if (plate_.width != picture->width || plate_.height != picture->height) {
        plate_ = PixelBuffer(picture->width, picture->height);
        known_.assign(static_cast<std::size_t>(picture->width) * picture->height, 0);
    }
    std::vector<Box> unseen = covered;
    for (const Rect2& w : kept) {
        const Box box = boxOf(w, *picture);
        if (box.x0 < box.x1 && box.y0 < box.y1) unseen.push_back(box);
    }
    learn(*picture, unseen);
    if (covered.empty()) return picture;

    auto out = std::make_shared<PixelBuffer>(*picture);
    hole_.assign(static_cast<std::size_t>(picture->width) * picture->height, 0);
    Box holes{picture->width, picture->height, 0, 0};
    for (const Box& box : covered)
        for (int y = box.y0; y < box.y1; ++y) {
            std::uint8_t* row = out->row(y);
            const std::uint8_t* plateRow = plate_.row(y);
            const std::size_t first = static_cast<std::size_t>(y) * picture->width;
            for (int x = box.x0; x < box.x1; ++x) {
                if (known_[first + x]) {
                    std::memcpy(row + static_cast<std::size_t>(x) * 4, plateRow + static_cast<std::size_t>(x) * 4, 4);
                } else {
                    hole_[first + x] = 1;
                    holes = {std::min(holes.x0, x), std::min(holes.y0, y), std::max(holes.x1, x + 1),
                             std::max(holes.y1, y + 1)};
                }
            }
        }
    if (holes.x0 < holes.x1) fillHoles(*out, holes);
    return out;
}

void WindowCover::learn(const PixelBuffer& picture, const std::vector<Box>& covered) {
    std::vector<std::pair<int, int>> spans;
    for (int y = 0; y < picture.height; ++y) {
        spans.clear();
        for (const Box& b : covered)
            if (y >= b.y0 && y < b.y1) spans.emplace_back(b.x0, b.x1);
        std::sort(spans.begin(), spans.end());
        const std::uint8_t* from = picture.row(y);
        std::uint8_t* to = plate_.row(y);
        std::uint8_t* known = known_.data() + static_cast<std::size_t>(y) * picture.width;
        int x = 0;
        auto copy = [&](int a, int b) {
            if (b <= a) return;
            std::memcpy(to + static_cast<std::size_t>(a) * 4, from + static_cast<std::size_t>(a) * 4,
                        static_cast<std::size_t>(b - a) * 4);
            std::memset(known + a, 1, static_cast<std::size_t>(b - a));
        };
        for (const auto& [a, b] : spans) {
            copy(x, a);
            x = std::max(x, b);
        }
        copy(x, picture.width);
    }
}

// Each run of hole pixels on a row takes the pixels just left and right of it, each run on a
// column those just above and below; a pixel blends what reaches it, the nearer the more. A
// hole that reaches no pixel outside it (the whole picture) keeps the picture's own pixels.
void WindowCover::fillHoles(PixelBuffer& out, const Box& bounds) {
    const int w = bounds.x1 - bounds.x0, h = bounds.y1 - bounds.y0;
    sums_.assign(static_cast<std::size_t>(w) * h * 5, 0.0f);
    const auto isHole = [&](int x, int y) { return hole_[static_cast<std::size_t>(y) * out.width + x] != 0; };
    const auto add = [&](int x, int y, const std::uint8_t* from, int distance) {
        float* s = sums_.data() + (static_cast<std::size_t>(y - bounds.y0) * w + (x - bounds.x0)) * 5;
        const float weight = 1.0f / static_cast<float>(distance);
        for (int c = 0; c < 4; ++c) s[c] += weight * from[c];
        s[4] += weight;
    };
    // Every run of hole pixels along the lines from `first` to `last` (rows or columns, whose
    // pixel `i` of line `line` lies at place(line, i)), blended from the pixels just before and
    // after it where the picture has them.
    const auto scan = [&](int first, int last, int from, int to, int length, auto place) {
        for (int line = first; line < last; ++line)
            for (int i = from; i < to;) {
                const auto hole = [&](int at) {
                    const auto [x, y] = place(line, at);
                    return isHole(x, y);
                };
                if (!hole(i)) {
                    ++i;
                    continue;
                }
                int end = i;
                while (end < to && hole(end)) ++end;
                const auto pixel = [&](int at) {
                    const auto [x, y] = place(line, at);
                    return out.pixel(x, y);
                };
                const std::uint8_t* before = i > 0 ? pixel(i - 1) : nullptr;
                const std::uint8_t* after = end < length ? pixel(end) : nullptr;
                for (int k = i; k < end; ++k) {
                    const auto [x, y] = place(line, k);
                    if (before) add(x, y, before, k - i + 1);
                    if (after) add(x, y, after, end - k);
                }
                i = end;
            }
    };
    scan(bounds.y0, bounds.y1, bounds.x0, bounds.x1, out.width, [](int line, int i) { return std::pair{i, line}; });
    scan(bounds.x0, bounds.x1, bounds.y0, bounds.y1, out.height, [](int line, int i) { return std::pair{line, i}; });
    for (int y = bounds.y0; y < bounds.y1; ++y)
        for (int x = bounds.x0; x < bounds.x1; ++x) {
            const float* s = sums_.data() + (static_cast<std::size_t>(y - bounds.y0) * w + (x - bounds.x0)) * 5;
            if (!isHole(x, y) || s[4] <= 0) continue;
            std::uint8_t* p = out.row(y) + static_cast<std::size_t>(x) * 4;
            for (int c = 0; c < 4; ++c) p[c] = static_cast<std::uint8_t>(std::lround(s[c] / s[4]));
        }
}

}  // namespace qm
