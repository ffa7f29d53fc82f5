#include "platform/capture/window_cover.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qm {

namespace {

bool inside(int x, int y, int x0, int y0, int x1, int y1) { return x >= x0 && x < x1 && y >= y0 && y < y1; }

}  // namespace

std::shared_ptr<PixelBuffer> WindowCover::apply(const std::shared_ptr<PixelBuffer>& picture,
                                                const std::vector<Rect2>& windows, Clock::time_point now) {
    if (!picture || picture->width <= 0 || picture->height <= 0) return picture;
    for (const Rect2& w : windows) {
        Box box{static_cast<int>(std::floor(w.minX())) - margin, static_cast<int>(std::floor(w.minY())) - margin,
                static_cast<int>(std::ceil(w.maxX())) + margin, static_cast<int>(std::ceil(w.maxY())) + margin};
        box = {std::max(box.x0, 0), std::max(box.y0, 0), std::min(box.x1, picture->width),
               std::min(box.y1, picture->height)};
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
    learn(*picture, covered);
    if (covered.empty()) return picture;

    auto out = std::make_shared<PixelBuffer>(*picture);
    for (const Box& box : covered) {
        bool filled = false;
        std::uint32_t fill = 0;
        for (int y = box.y0; y < box.y1; ++y) {
            std::uint8_t* row = out->row(y);
            const std::uint8_t* plateRow = plate_.row(y);
            const std::uint8_t* knownRow = known_.data() + static_cast<std::size_t>(y) * picture->width;
            for (int x = box.x0; x < box.x1; ++x) {
                std::uint8_t* p = row + static_cast<std::size_t>(x) * 4;
                if (knownRow[x]) {
                    std::memcpy(p, plateRow + static_cast<std::size_t>(x) * 4, 4);
                    continue;
                }
                if (!filled) {
                    fill = colourAround(*picture, box, covered);
                    filled = true;
                }
                std::memcpy(p, &fill, 4);
            }
        }
    }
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

// The colour of the middle brightness among the pixels in a band of four around the box that
// no covered window holds; black when there are none.
std::uint32_t WindowCover::colourAround(const PixelBuffer& picture, const Box& box, const std::vector<Box>& covered) {
    constexpr int band = 4;
    std::vector<std::uint64_t> around;  // brightness above the pixel's four bytes
    const int x0 = std::max(0, box.x0 - band), y0 = std::max(0, box.y0 - band);
    const int x1 = std::min(picture.width, box.x1 + band), y1 = std::min(picture.height, box.y1 + band);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            // The band only: inside the box, jump to its right side.
            if (y >= box.y0 && y < box.y1 && x == box.x0) x = box.x1;
            if (x >= x1) break;
            if (std::any_of(covered.begin(), covered.end(),
                            [&](const Box& b) { return inside(x, y, b.x0, b.y0, b.x1, b.y1); }))
                continue;
            const std::uint8_t* p = picture.pixel(x, y);
            std::uint32_t value = 0;
            std::memcpy(&value, p, 4);
            const std::uint64_t luma = (p[0] + 5u * p[1] + 2u * p[2]) / 8u;
            around.push_back(luma << 32 | value);
        }
    if (around.empty()) {
        const std::uint8_t black[4] = {0, 0, 0, 255};
        std::uint32_t value = 0;
        std::memcpy(&value, black, 4);
        return value;
    }
    const auto middle = around.begin() + static_cast<std::ptrdiff_t>(around.size() / 2);
    std::nth_element(around.begin(), middle, around.end());
    return static_cast<std::uint32_t>(*middle);
}

}  // namespace qm
