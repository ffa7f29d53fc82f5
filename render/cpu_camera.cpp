#include "render/cpu_camera.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "render/camera_layer.hpp"
#include "render/render_scene.hpp"

namespace qm {

namespace {

PixelRect intersect(const PixelRect& a, const PixelRect& b) {
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    return {x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0)};
}

bool sameBytes(const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

PixelRect pixelsOf(const gpu::QuadRecord& q) {
    const int x0 = int(std::ceil(q.originX - 0.5f)), y0 = int(std::ceil(q.originY - 0.5f));
    const int x1 = int(std::ceil(q.originX + q.width - 0.5f)), y1 = int(std::ceil(q.originY + q.height - 0.5f));
    return {x0, y0, x1 - x0, y1 - y0};
}

kernels::SoftShadow softShadowFrom(const ShadowRecord& s) {
    const float sigma = std::max(s.blurRadius * 0.5f, 0.25f);
    kernels::SoftShadow soft;
    soft.ox = s.origin[0];
    soft.oy = s.origin[1];
    soft.w = s.size[0];
    soft.h = s.size[1];
    soft.radius = s.cornerRadius;
    soft.spread = 1.0f / (sigma * 1.41421356f);
    // The record holds R, G, B, A.
    const float order[4] = {s.color[2], s.color[1], s.color[0], s.color[3]};
    for (int c = 0; c < 4; ++c) soft.colour[c] = order[c] * 255.0f;
    return soft;
}

bool operator==(const CpuBubble& a, const CpuBubble& b) {
    if (a.camera != b.camera || a.shadow.has_value() != b.shadow.has_value()) return false;
    if (a.shadow && !(sameBytes(*a.shadow, *b.shadow) && sameBytes(a.shadowQuad, b.shadowQuad))) return false;
    return sameBytes(a.record, b.record) && sameBytes(a.quad, b.quad);
}

bool CpuBubble::overlaps(const LayerDraw& draw) const {
    const Rect2 other = grown(draw.quadRect(), 1.0);
    auto rectOf = [](const gpu::QuadRecord& q) { return Rect2{q.originX, q.originY, q.width, q.height}; };
    return overlapsStrictly(rectOf(quad), other) || (shadow && overlapsStrictly(rectOf(shadowQuad), other));
}

std::optional<CpuBubble> cpuBubbleOf(std::span<const LayerDraw> draws, std::shared_ptr<const PixelBuffer> camera) {
    if (!camera || camera->width <= 0 || camera->height <= 0 ||
        camera->bytesPerRow < std::size_t(camera->width) * 4 ||
        camera->bytes.size() < camera->bytesPerRow * std::size_t(camera->height)) {
        return std::nullopt;
    }
    CpuBubble bubble;
    bool hasPicture = false;
    for (const LayerDraw& draw : draws) {
        if (draw.pipeline == "shadow_fs") {
            bubble.shadow = draw.recordAs<ShadowRecord>();
            bubble.shadowQuad = draw.quad;
        } else if (draw.pipeline == "camera_fs") {
            bubble.record = draw.recordAs<CameraRecord>();
            bubble.quad = draw.quad;
            hasPicture = true;
        } else {
            return std::nullopt;
        }
    }
    if (!hasPicture || bubble.record.cutout != 0) return std::nullopt;
    bubble.camera = std::move(camera);
    return bubble;
}

std::optional<CpuBubble> cpuBubbleFor(const RenderScene& scene, const FramePlan& plan,
                                      const std::shared_ptr<const PixelBuffer>& camera, bool hasMask) {
    if (!plan.layout.camera || !camera) return std::nullopt;
    const Size2 cameraSize{double(camera->width), double(camera->height)};
    const std::vector<LayerDraw> draws = cameraDraws(*plan.layout.camera, scene.project.look.camera, cameraSize,
                                                     CameraTextures{}, hasMask, scene.faceCenter(plan.sourceTime),
                                                     plan.W, plan.H);
    return cpuBubbleOf(draws, camera);
}

BubbleRows::BubbleRows(const CpuBubble& bubble, int W, int H) : bubble_(bubble) {
    const PixelRect canvas{0, 0, W, H};
    area_ = intersect(pixelsOf(bubble.quad), canvas);
    if (bubble.shadow) {
        shadowArea_ = intersect(pixelsOf(bubble.shadowQuad), canvas);
        soft_ = softShadowFrom(*bubble.shadow);
    }
    top_ = area_.height > 0 ? area_.y : H;
    bottom_ = area_.height > 0 ? area_.y + area_.height : 0;
    if (shadowArea_.width > 0 && shadowArea_.height > 0) {
        top_ = std::min(top_, shadowArea_.y);
        bottom_ = std::max(bottom_, shadowArea_.y + shadowArea_.height);
    }
    // A linear, clamped texture's two texels along an axis and the second's weight.
    auto tap = [](float coord, int size) {
        const float t = coord * float(size) - 0.5f;
        const float fl = std::floor(t);
        const int i = int(std::clamp(fl, -1.0f, float(size)));
        return Tap{std::clamp(i, 0, size - 1), std::clamp(i + 1, 0, size - 1), t - fl};
    };
    const CameraRecord& r = bubble.record;
    const PixelBuffer& picture = *bubble.camera;
    columns_.resize(std::size_t(std::max(area_.width, 0)));
    for (int x = 0; x < area_.width; ++x) {
        float local = (float(area_.x + x) + 0.5f - r.origin[0]) / std::max(r.size[0], 1.0f);
        if (r.mirror == 1) local = 1.0f - local;
        const float coord = r.sourceOrigin[0] + local * r.sourceSize[0];
        columns_[std::size_t(x)] = {{tap(coord, picture.width), tap(coord - r.texel[0], picture.width),
                                     tap(coord + r.texel[0], picture.width)}};
    }
    rows_.resize(std::size_t(std::max(area_.height, 0)));
    for (int y = 0; y < area_.height; ++y) {
        const float local = (float(area_.y + y) + 0.5f - r.origin[1]) / std::max(r.size[1], 1.0f);
        const float coord = r.sourceOrigin[1] + local * r.sourceSize[1];
        rows_[std::size_t(y)] = {{tap(coord, picture.height), tap(coord - r.texel[1], picture.height),
                                  tap(coord + r.texel[1], picture.height)}};
    }
}

// The camera picture filtered along the row for the output columns, kept for the few
// source rows a stretch of output rows needs at a time: R, G, B, A floats (0 to 255) per
// column, for each of the columns' three taps.
class BubbleRows::SourceRows {
public:
    explicit SourceRows(const BubbleRows& rows)
        : centre(std::size_t(rows.area_.width) * 4), around(centre.size()), tap(centre.size()), rows_(rows),
          width_(rows.area_.width), data_(std::size_t(kSlots) * std::size_t(width_) * 4), tags_(kSlots, {-1, -1}) {}

    // One output row's mixed taps: the centre, the sum of the four around it, one of those.
    std::vector<float> centre, around, tap;

    // Source row `y` filtered with the columns' tap `set`.
    const float* row(int set, int y) {
        for (int i = 0; i < kSlots; ++i) {
            if (tags_[std::size_t(i)] == std::pair{set, y}) return data_.data() + std::size_t(i) * std::size_t(width_) * 4;
        }
        const int slot = next_;
        next_ = (next_ + 1) % kSlots;
        tags_[std::size_t(slot)] = {set, y};
        float* out = data_.data() + std::size_t(slot) * std::size_t(width_) * 4;
        const std::uint8_t* source = rows_.bubble_.camera->row(y);
        for (int x = 0; x < width_; ++x) {
            const Tap& t = rows_.columns_[std::size_t(x)].tap[set];
            const std::uint8_t* a = source + std::size_t(t.i0) * 4;
            const std::uint8_t* b = source + std::size_t(t.i1) * 4;
            float* o = out + std::size_t(x) * 4;
            // B, G, R, A in, R, G, B, A out.
            o[0] = float(a[2]) + (float(b[2]) - float(a[2])) * t.f;
            o[1] = float(a[1]) + (float(b[1]) - float(a[1])) * t.f;
            o[2] = float(a[0]) + (float(b[0]) - float(a[0])) * t.f;
            o[3] = float(a[3]) + (float(b[3]) - float(a[3])) * t.f;
        }
        return out;
    }

private:
    static constexpr int kSlots = 10;  // the rows of five taps, for this output row and the next
    const BubbleRows& rows_;
    int width_;
    std::vector<float> data_;
    std::vector<std::pair<int, int>> tags_;
    int next_ = 0;
};

void BubbleRows::draw(int y0, int y1, PixelBuffer& canvas, BubbleColours* kept) const {
    y0 = std::max(y0, top_);
    y1 = std::min(y1, bottom_);
    if (y0 >= y1) return;
    const std::size_t rowValues = std::size_t(std::max(area_.width, 0)) * 4;
    const std::size_t shadowRow = std::size_t(std::max(shadowArea_.width, 0));
    if (kept && !(kept->bubble_ && *kept->bubble_ == bubble_ && sameBytes(kept->area_, area_) &&
                  sameBytes(kept->shadowArea_, shadowArea_))) {
        kept->bubble_ = bubble_;
        kept->area_ = area_;
        kept->values_.assign(rowValues * std::size_t(std::max(area_.height, 0)), 0.0f);
        kept->done_.assign(std::size_t(std::max(area_.height, 0)), 0);
        kept->shadowArea_ = shadowArea_;
        kept->shadow_.assign(shadowRow * std::size_t(std::max(shadowArea_.height, 0)), 0.0f);
        kept->shadowDone_.assign(std::size_t(std::max(shadowArea_.height, 0)), 0);
    }
    SourceRows source(*this);
    std::vector<float> scratch(kept ? 0 : rowValues);
    for (int y = y0; y < y1; ++y) {
        std::uint8_t* rgba = canvas.row(y);
        if (y >= shadowArea_.y && y < shadowArea_.y + shadowArea_.height) {
            const int x0 = shadowArea_.x, x1 = shadowArea_.x + shadowArea_.width;
            if (kept) {
                const std::size_t row = std::size_t(y - shadowArea_.y);
                float* strengths = kept->shadow_.data() + row * shadowRow;
                if (!kept->shadowDone_[row]) {
                    kernels::shadowStrengths(strengths, x0, x1, float(y) + 0.5f, soft_);
                    kept->shadowDone_[row] = 1;
                }
                kernels::shadowOver(rgba, x0, x1, strengths, soft_);
            } else {
                kernels::shadowOver(rgba, x0, x1, float(y) + 0.5f, soft_);
            }
        }
        if (y < area_.y || y >= area_.y + area_.height) continue;
        const std::size_t row = std::size_t(y - area_.y);
        float* values = scratch.data();
        if (kept) {
            values = kept->values_.data() + row * rowValues;
            if (!kept->done_[row]) {
                colourRow(y, source, values);
                kept->done_[row] = 1;
                ++kept->worked_;
            }
        } else {
            colourRow(y, source, values);
        }
        blendRow(values, rgba);
    }
}

void BubbleRows::colourRow(int y, SourceRows& source, float* values) const {
    const CameraRecord& r = bubble_.record;
    const Taps& taps = rows_[std::size_t(y - area_.y)];
    // Tap `set` of the columns mixed down the rows of tap `row`: R, G, B, A, 0 to 255.
    const int n = area_.width * 4;
    auto mixed = [&](int set, const Tap& row, float* out) {
        const float* a = source.row(set, row.i0);
        const float* b = source.row(set, row.i1);
        for (int i = 0; i < n; ++i) out[i] = a[i] + (b[i] - a[i]) * row.f;
    };
    std::vector<float>& centre = source.centre;
    std::vector<float>& around = source.around;
    mixed(0, taps.tap[0], centre.data());
    const bool sharpened = r.sharpen > 0.0f;
    if (sharpened) {
        std::fill(around.begin(), around.end(), 0.0f);
        // Right, left, below and above, as the shader adds them.
        for (const auto& [set, row] : {std::pair{2, taps.tap[0]}, std::pair{1, taps.tap[0]}, std::pair{0, taps.tap[2]},
                                       std::pair{0, taps.tap[1]}}) {
            mixed(set, row, source.tap.data());
            for (int i = 0; i < n; ++i) around[std::size_t(i)] += source.tap[std::size_t(i)];
        }
    }
    kernels::BubbleLook look;
    look.ox = r.origin[0];
    look.oy = r.origin[1];
    look.w = r.size[0];
    look.h = r.size[1];
    look.radius = r.cornerRadius;
    look.opacity = r.alpha;
    look.sharpen = 1.5f * r.sharpen;
    look.strength = std::clamp(r.strength, 0.0f, 1.0f);
    std::copy(std::begin(r.grade), std::end(r.grade), look.grade);
    kernels::bubbleColours(centre.data(), sharpened ? around.data() : nullptr, area_.x, area_.width, float(y) + 0.5f,
                           look, values);
}

void BubbleRows::blendRow(const float* values, std::uint8_t* rgba) const {
    // A pixel the bubble leaves as it is has no coverage: it keeps all of what is there,
    // which rounds back to the same byte.
    kernels::bubbleOver(values, area_.width, rgba + std::size_t(area_.x) * 4);
}

}  // namespace qm
