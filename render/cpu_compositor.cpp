// The CPU compositor's layers beneath the recording (the background and the shadow), the
// camera bubble over them, and the first layers of successive frames kept and redrawn only
// where they change.
#include "render/cpu_compositor.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "render/band_pool.hpp"
#include "render/cpu_compositor_parts.hpp"
#include "render/cpu_kernels.hpp"

namespace qm {

CpuCompositor::CpuCompositor(int threads)
    : threads_(threads > 0 ? threads : std::min(usableCores(), 8)), bands_(std::make_unique<BandPool>(threads_)) {
    for (int band = 0; band < threads_; ++band) scratch_.push_back(std::make_unique<BandScratch>());
}

CpuCompositor::~CpuCompositor() = default;
CpuCompositor::CpuCompositor(CpuCompositor&&) noexcept = default;
CpuCompositor& CpuCompositor::operator=(CpuCompositor&&) noexcept = default;

std::optional<PixelRect> visibleShadow(const FramePlan& plan, const std::optional<PixelRect>& hole) {
    if (!plan.shadowQuad) return std::nullopt;
    PixelRect area = intersect(pixelsOf(*plan.shadowQuad), {0, 0, plan.W, plan.H});
    if (plan.scissor) area = intersect(area, *plan.scissor);
    if (area.width <= 0 || area.height <= 0) return std::nullopt;
    if (hole && intersect(area, *hole) == area) return std::nullopt;
    return area;
}

void CpuCompositor::makeLayer(const FramePlan& plan, const QImage& background, const std::optional<PixelRect>& hole) {
    const int W = plan.W, H = plan.H;
    if (layer_.width != W || layer_.height != H) layer_ = PixelBuffer(W, H);
    const bool hasBackground = !background.isNull() && background.width() == W && background.height() == H &&
                               background.format() == QImage::Format_ARGB32_Premultiplied;
    const std::optional<PixelRect> shadowArea = visibleShadow(plan, hole);
    const kernels::SoftShadow soft = softShadowFrom(plan.shadow);
    // One stretch of a row outside the hole: the picture over opaque black in the layer's
    // byte order (taken from the picture itself each time: a copy of it kept for the purpose
    // held a canvas's worth of memory for a few milliseconds saved), then the shadow.
    auto stretch = [&](int y, int x0, int x1) {
        if (x1 <= x0) return;
        std::uint8_t* row = layer_.row(y);
        auto* out = reinterpret_cast<std::uint32_t*>(row);
        if (hasBackground) {
            const auto* bg = reinterpret_cast<const std::uint32_t*>(background.constScanLine(y));
            for (int x = x0; x < x1; ++x) {
                const std::uint32_t v = bg[x];
                out[x] = (v & 0x0000ff00u) | ((v >> 16) & 0xffu) | ((v & 0xffu) << 16) | 0xff000000u;
            }
        } else {
            std::fill(out + x0, out + x1, 0xff000000u);
        }
        if (!shadowArea || y < shadowArea->y || y >= shadowArea->y + shadowArea->height) return;
        const int from = std::max(x0, shadowArea->x), to = std::min(x1, shadowArea->x + shadowArea->width);
        kernels::shadowOver(row, from, to, float(y) + 0.5f, soft);
    };
    forBands(0, H, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            if (hole && y >= hole->y && y < hole->y + hole->height) {
                stretch(y, 0, hole->x);
                stretch(y, hole->x + hole->width, W);
            } else {
                stretch(y, 0, W);
            }
        }
    });
    ++layers_;
}

void CpuCompositor::drawBubble(PixelBuffer& out, const PixelBuffer& base, const CpuBubble& bubble) {
    if (out.width != base.width || out.height != base.height) out = PixelBuffer(base.width, base.height);
    const BubbleRows rows(bubble, base.width, base.height);
    const std::size_t rowBytes = std::size_t(base.width) * 4;
    forBands(0, base.height, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            std::memcpy(out.row(y), base.row(y), rowBytes);
        }
        rows.draw(y0, y1, out);
    });
}

std::vector<std::uint8_t> changedRows(const PixelBuffer& a, const PixelBuffer& b) {
    if (a.width != b.width || a.height != b.height) return {};
    std::vector<std::uint8_t> changed(std::size_t(std::max(a.height, 0)));
    const std::size_t bytes = std::size_t(a.width) * 4;
    for (int y = 0; y < a.height; ++y) changed[std::size_t(y)] = std::memcmp(a.row(y), b.row(y), bytes) != 0;
    return changed;
}

CpuBaseFrames::CpuBaseFrames(int threads) : cpu_(threads) {}

std::shared_ptr<PixelBuffer> CpuBaseFrames::freePicture() {
    // A picture no frame in flight holds any more, or a new one.
    for (auto& p : pictures_) {
        if (p.use_count() == 1) {
            // What its last holder did with it happened before it let go.
            std::atomic_thread_fence(std::memory_order_acquire);
            return p;
        }
    }
    pictures_.push_back(std::make_shared<PixelBuffer>());
    return pictures_.back();
}

PreparedBase CpuBaseFrames::draw(const FramePlan& plan, const BackgroundSettings& settings, const QImage& background,
                                 const std::shared_ptr<const PixelBuffer>& screen, const std::optional<CpuBubble>& bubble) {
    const qint64 backgroundKey = background.isNull() ? 0 : background.cacheKey();
    BaseLayers layers(plan);
    const bool sameLayers =
        last_ && last_->layers == layers && lastBackground_ == backgroundKey && last_->background == settings;
    const bool smeared = plan.screenVariant == screenMotionBlurVariant && plan.screen.sampleCount > 1;
    if (sameLayers && last_->screen != screen && !smeared) {
        // Another picture of a recording that holds still: only the rows that changed are
        // drawn again, and none when the picture is the same as the last.
        const std::vector<std::uint8_t> changed = changedRows(*last_->screen, *screen);
        if (!changed.empty() && std::ranges::none_of(changed, [](std::uint8_t c) { return c != 0; })) {
            last_->screen = screen;
            if (lastWithBubble_) lastWithBubble_->screen = screen;
        } else if (!changed.empty()) {
            std::shared_ptr<PixelBuffer> picture = freePicture();
            cpu_.drawBase(*picture, plan, background, *screen, EarlierBase{last_->pixels.get(), &changed});
            lastWithBubble_.reset();
            last_ = PreparedBase{screen, layers, settings, std::move(picture), std::nullopt, nullptr, std::nullopt};
        }
    }
    if (!sameLayers || last_->screen != screen) {
        last_.reset();
        lastWithBubble_.reset();
        std::shared_ptr<PixelBuffer> picture = freePicture();
        cpu_.drawBase(*picture, plan, background, *screen);
        last_ = PreparedBase{screen, std::move(layers), settings, std::move(picture), std::nullopt, nullptr, std::nullopt};
        lastBackground_ = backgroundKey;
    }
    if (!bubble) return *last_;
    // The bubble over a copy of the first layers, which stay as they are for the next frame.
    if (!lastWithBubble_ || !(*lastWithBubble_->bubble == *bubble)) {
        lastWithBubble_.reset();
        std::shared_ptr<PixelBuffer> picture = freePicture();
        cpu_.drawBubble(*picture, *last_->pixels, *bubble);
        lastWithBubble_ = *last_;
        lastWithBubble_->pixels = std::move(picture);
        lastWithBubble_->bubble = bubble;
        lastWithBubble_->withoutBubble = last_->pixels;
    }
    return *lastWithBubble_;
}

}  // namespace qm
