// Frames finished wholly on the CPU: the layers above the first ones drawn over a copy of
// their rows, with no GPU pass.
#include <algorithm>
#include <cstring>

#include "render/cpu_compositor.hpp"
#include "render/cpu_draws.hpp"

namespace qm {

bool finishOnCpu(const PreparedBase& base, PixelBuffer& scratch, PixelRows& rows, BubbleColours* bubbleColours) {
    if (!base.upper || !base.pixels) return false;
    const CpuUpperLayers& upper = *base.upper;
    // The bubble drawn with the first layers would end up beneath a layer drawn before it.
    const bool redraw = base.bubble && base.withoutBubble && std::ranges::any_of(upper.overRecording, [&](const LayerDraw& d) {
                            return base.bubble->overlaps(d);
                        });
    const bool withBubble = upper.bubble && (redraw || !base.bubble);
    const PixelBuffer& first = redraw ? *base.withoutBubble : *base.pixels;
    const int W = first.width, H = first.height;
    if (scratch.width != W || scratch.height != H) scratch = PixelBuffer(W, H);
    const CpuDraws overRecording(upper.overRecording, W, H, upper.scissor);
    const CpuDraws above(upper.above, W, H);
    std::optional<BubbleRows> bubble;
    if (withBubble) bubble.emplace(*upper.bubble, W, H);
    // The rows no layer above reaches are the first layers' own; the others are copied and
    // drawn over.
    std::vector<std::uint8_t> drawn(static_cast<std::size_t>(H), 0);
    overRecording.markRows(drawn);
    above.markRows(drawn);
    const int top = bubble ? std::clamp(bubble->top(), 0, H) : 0;
    const int bottom = bubble ? std::clamp(bubble->bottom(), top, H) : 0;
    std::fill(drawn.begin() + top, drawn.begin() + bottom, std::uint8_t{1});
    rows.width = W;
    rows.height = H;
    rows.redFirst = true;
    rows.rows.resize(static_cast<std::size_t>(H));
    const std::size_t rowBytes = std::size_t(W) * 4;
    for (int y = 0; y < H; ++y) {
        if (drawn[std::size_t(y)]) {
            std::memcpy(scratch.row(y), first.row(y), rowBytes);
            rows.rows[std::size_t(y)] = scratch.row(y);
        } else {
            rows.rows[std::size_t(y)] = first.row(y);
        }
    }
    // The bubble lies between the layers over the recording and those over everything.
    overRecording.draw(0, H, scratch);
    if (bubble) bubble->draw(top, bottom, scratch, bubbleColours);
    above.draw(0, H, scratch);
    return true;
}

bool finishOnCpu(const PreparedBase& base, PixelBuffer& out, BubbleColours* bubbleColours) {
    PixelRows rows;
    if (!finishOnCpu(base, out, rows, bubbleColours)) return false;
    const int W = out.width;
    for (int y = 0; y < out.height; ++y) {
        const auto* p = reinterpret_cast<const std::uint32_t*>(rows.rows[std::size_t(y)]);
        auto* q = reinterpret_cast<std::uint32_t*>(out.row(y));
        for (int x = 0; x < W; ++x) {
            const std::uint32_t v = p[x];
            q[x] = (v & 0xff00ff00u) | ((v >> 16) & 0xffu) | ((v & 0xffu) << 16);
        }
    }
    return true;
}

}  // namespace qm
