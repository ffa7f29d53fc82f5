#pragma once
// What the CPU compositor's parts share: its bands and their scratch, and the rectangles its
// layers cover. Only for the compositor's own source files.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

#include "render/band_pool.hpp"
#include "render/cpu_compositor.hpp"

namespace qm {

// The pixels two rectangles share; empty (zero width or height) when none.
inline PixelRect intersect(const PixelRect& a, const PixelRect& b) {
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    return {x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0)};
}

// The part of a shadow the layer shows: its pixels within the canvas and scissor; none when
// the opaque recording hides all of it.
std::optional<PixelRect> visibleShadow(const FramePlan& plan, const std::optional<PixelRect>& hole);

// The recording's rows filtered along the row at one moment of the shutter, for one run of
// columns: kept by each band while its stripes of rows use them.
struct SmearEntry {
    int x0 = -1, x1 = -1;
    bool used = false;  // by the rows drawn since the band last let go of unused ones
    std::vector<std::int32_t> first, second;  // byte offsets of each column's two texels
    std::vector<std::uint32_t> weight;        // of the second, 0 to 256
    int tag[2] = {-1, -1};
    std::vector<std::uint16_t> rows[2];
};

// What a band keeps between frames.
struct CpuCompositor::BandScratch {
    std::vector<std::uint32_t> sums;
    std::vector<SmearEntry> entries;
};

template <typename Fn>
void CpuCompositor::forBands(int top, int bottom, const Fn& fn) {
    const int total = bottom - top;
    if (total <= 0) return;
    const int bands = std::clamp(std::min(threads_, total / 16), 1, threads_);
    if (bands == 1) {
        fn(top, bottom);
        return;
    }
    // Runs of at least 16 rows, a few per band, each taken by the next band that is free: a
    // band held up (its thread not yet woken, or made to wait by the system) holds up only
    // the run it has, not a whole share of the picture.
    const int runs = std::min(total / 16, bands * 4);
    std::atomic<int> next{0};
    bands_->run(bands, [&](int) {
        for (int k = next++; k < runs; k = next++) fn(top + total * k / runs, top + total * (k + 1) / runs);
    });
}

}  // namespace qm
