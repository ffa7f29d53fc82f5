#include "render/cpu_compositor.hpp"

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <system_error>
#include <thread>

#include "render/shader_records.hpp"

namespace qm {

CompositingPath parseCompositingPath(std::string_view text) {
    if (text == "gpu") return CompositingPath::gpu;
    if (text == "cpu") return CompositingPath::cpu;
    return CompositingPath::automatic;
}

CompositingPath compositingPathFromEnvironment() {
    const char* value = std::getenv("QM_COMPOSITOR");
    return value ? parseCompositingPath(value) : CompositingPath::automatic;
}

bool isSoftwareRenderer(std::string_view renderer) {
    for (std::string_view name : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer", "lavapipe"}) {
        if (renderer.find(name) != std::string_view::npos) return true;
    }
    return false;
}

bool cpuCanDrawBase(const FramePlan& plan) {
    if (!plan.screenQuad) return false;
    if (!plan.activeMasks.empty() || plan.sample.lensAmount > 0.01f) return false;
    if (plan.screenVariant >= 0 && plan.screenVariant < screenMotionBlurVariant) return true;
    return plan.screenVariant == screenMotionBlurVariant && plan.screen.sampleCount <= 1;
}

bool drawsBaseOnCpu(CompositingPath path, bool softwareGpu, const FramePlan& plan) {
    switch (path) {
        case CompositingPath::gpu:
            return false;
        case CompositingPath::cpu:
            return cpuCanDrawBase(plan);
        case CompositingPath::automatic:
            return softwareGpu && cpuCanDrawBase(plan);
    }
    return false;
}

namespace {

// The shaders' helpers, in the same single precision.
float roundedBoxDistance(float px, float py, float ox, float oy, float w, float h, float radius) {
    const float hw = w * 0.5f, hh = h * 0.5f;
    const float r = std::clamp(radius, 0.0f, std::min(hw, hh));
    const float qx = std::abs(px - (ox + hw)) - hw + r;
    const float qy = std::abs(py - (oy + hh)) - hh + r;
    const float mx = std::max(qx, 0.0f), my = std::max(qy, 0.0f);
    return std::sqrt(mx * mx + my * my) + std::min(std::max(qx, qy), 0.0f) - r;
}

float edgeCoverage(float distance) { return std::clamp(0.5f - distance, 0.0f, 1.0f); }

float erfApprox(float x) {
    const float s = x < 0 ? -1.0f : (x > 0 ? 1.0f : 0.0f);
    const float a = std::abs(x);
    float t = 1.0f + (0.278393f + (0.230389f + (0.000972f + 0.078108f * a) * a) * a) * a;
    t *= t;
    return s - s / (t * t);
}

std::uint8_t toByte(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f); }

PixelRect pixelsOf(const gpu::QuadRecord& q) {
    const int x0 = int(std::ceil(q.originX - 0.5f)), y0 = int(std::ceil(q.originY - 0.5f));
    const int x1 = int(std::ceil(q.originX + q.width - 0.5f)), y1 = int(std::ceil(q.originY + q.height - 0.5f));
    return {x0, y0, x1 - x0, y1 - y0};
}

PixelRect intersect(const PixelRect& a, const PixelRect& b) {
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    return {x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0)};
}

bool contains(const std::optional<PixelRect>& r, int x, int y) {
    return r && x >= r->x && x < r->x + r->width && y >= r->y && y < r->y + r->height;
}

int usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(CPU_COUNT(&set), 1);
    return static_cast<int>(std::max(std::thread::hardware_concurrency(), 1u));
}

// One bilinear tap along an axis: two texels and the weight of the second.
struct Tap {
    int i0 = 0;
    int i1 = 0;
    float f = 0;
};

Tap tapAt(double coord, int size) {
    const double t = coord * size - 0.5;
    const double fl = std::floor(t);
    const int i = static_cast<int>(std::clamp(fl, -1.0, double(size)));
    return {std::clamp(i, 0, size - 1), std::clamp(i + 1, 0, size - 1), static_cast<float>(t - fl)};
}

// The taps of one output column or row. Averaging filters use `count` taps of equal weight;
// the bicubic one three (the outer taps at 0 and 2, the middle at 1) with their weights.
struct AxisTaps {
    Tap tap[4];
    int count = 1;
    float w[3] = {0, 1, 0};
};

AxisTaps axisTaps(int mode, double coord, double footprint, int size) {
    AxisTaps a;
    switch (mode) {
        case 1:
            a.count = 2;
            a.tap[0] = tapAt(coord - footprint * 0.25, size);
            a.tap[1] = tapAt(coord + footprint * 0.25, size);
            break;
        case 3:
            a.count = 4;
            for (int i = 0; i < 4; ++i) a.tap[i] = tapAt(coord + (i - 1.5) * 0.25 * footprint, size);
            break;
        case 2: {
            // Catmull-Rom from three bilinear taps per axis, as the shader places them.
            const float position = static_cast<float>(coord * size);
            const float centre = std::floor(position - 0.5f) + 0.5f;
            const float f = position - centre;
            const float w0 = f * (-0.5f + f * (1.0f - 0.5f * f));
            const float w1 = 1.0f + f * f * (-2.5f + 1.5f * f);
            const float w2 = f * (0.5f + f * (2.0f - 1.5f * f));
            const float w3 = f * f * (-0.5f + 0.5f * f);
            const float w12 = w1 + w2;
            a.count = 3;
            a.tap[0] = tapAt((centre - 1.0f) / size, size);
            a.tap[1] = tapAt((centre + w2 / w12) / size, size);
            a.tap[2] = tapAt((centre + 2.0f) / size, size);
            a.w[0] = w0;
            a.w[1] = w12;
            a.w[2] = w3;
            break;
        }
        default:
            a.tap[0] = tapAt(coord, size);
            break;
    }
    return a;
}

// What the recording's draw needs, read once from the plan.
struct RecordingDraw {
    int mode = 0;  // the filter: 0 bilinear, 1 and 3 averaging, 2 bicubic
    float sharpen = 0;
    float ox = 0, oy = 0, w = 0, h = 0;  // the drawn rectangle
    float radius = 0, inset = 0;
    float ix = 0, iy = 0, iw = 0, ih = 0;  // inside the inset
    float innerRadius = 0;
    float insetColor[4] = {0, 0, 0, 0};  // premultiplied, 0 to 255, B, G, R, A
    float alpha = 1;
    PixelRect area;  // the pixels drawn
    std::optional<PixelRect> interior;
    std::vector<AxisTaps> columns;  // from area.x
    std::vector<AxisTaps> rows;     // from area.y
    int sets = 1;                   // horizontal passes kept per source row
    int ring = 2;                   // source rows kept per pass
};

RecordingDraw planRecording(const FramePlan& plan, const PixelBuffer& recording) {
    const ScreenRecord& r = plan.screen;
    RecordingDraw d;
    const bool smear = plan.screenVariant == screenMotionBlurVariant;
    d.mode = smear ? 0 : std::clamp(int(r.filter), 0, 3);
    d.sharpen = smear ? 0.0f : r.sharpen;
    if (smear) {
        // A shutter of one moment: the frame halfway between its two rectangles.
        d.ox = 0.5f * (r.rectAOrigin[0] + r.rectBOrigin[0]);
        d.oy = 0.5f * (r.rectAOrigin[1] + r.rectBOrigin[1]);
        d.w = 0.5f * (r.rectASize[0] + r.rectBSize[0]);
        d.h = 0.5f * (r.rectASize[1] + r.rectBSize[1]);
    } else {
        d.ox = r.zOrigin[0];
        d.oy = r.zOrigin[1];
        d.w = r.zSize[0];
        d.h = r.zSize[1];
    }
    const float scale = d.w / std::max(r.zSize[0], 1.0f);
    d.radius = r.cornerRadius * scale;
    d.inset = std::min(r.insetWidth * scale, 0.5f * std::min(d.w, d.h));
    d.ix = d.ox + d.inset;
    d.iy = d.oy + d.inset;
    d.iw = std::max(d.w - 2.0f * d.inset, 1.0f);
    d.ih = std::max(d.h - 2.0f * d.inset, 1.0f);
    d.innerRadius = std::max(d.radius - d.inset, 0.0f);
    const float order[4] = {r.insetColor[2], r.insetColor[1], r.insetColor[0], r.insetColor[3]};
    for (int c = 0; c < 4; ++c) d.insetColor[c] = order[c] * 255.0f;
    d.alpha = r.frameAlpha;

    d.area = intersect(pixelsOf(*plan.screenQuad), {0, 0, plan.W, plan.H});
    if (plan.scissor) d.area = intersect(d.area, *plan.scissor);
    d.interior = plan.opaqueRecording;

    const double footX = double(r.cropSize[0]) / d.iw, footY = double(r.cropSize[1]) / d.ih;
    d.columns.resize(static_cast<std::size_t>(d.area.width));
    for (int x = 0; x < d.area.width; ++x) {
        const double px = d.area.x + x + 0.5;
        const double coord = r.cropOrigin[0] + (px - d.ix) / d.iw * r.cropSize[0];
        d.columns[std::size_t(x)] = axisTaps(d.mode, coord, footX, recording.width);
    }
    d.rows.resize(static_cast<std::size_t>(d.area.height));
    int span = 1;
    for (int y = 0; y < d.area.height; ++y) {
        const double py = d.area.y + y + 0.5;
        const double coord = r.cropOrigin[1] + (py - d.iy) / d.ih * r.cropSize[1];
        AxisTaps& a = d.rows[std::size_t(y)];
        a = axisTaps(d.mode, coord, footY, recording.height);
        int lo = a.tap[0].i0, hi = a.tap[0].i1;
        for (int i = 0; i < a.count; ++i) {
            lo = std::min(lo, a.tap[i].i0);
            hi = std::max(hi, a.tap[i].i1);
        }
        span = std::max(span, hi - lo + 1);
    }
    d.sets = d.mode == 2 ? 3 : 1;
    d.ring = span + 1;
    return d;
}

// The recording filtered along each row, kept for the few source rows a band needs at a time.
class RowCache {
public:
    RowCache(const RecordingDraw& d, const PixelBuffer& recording)
        : d_(d), recording_(recording), width_(d.area.width),
          rows_(std::size_t(d.sets) * std::size_t(d.ring) * std::size_t(width_) * 4),
          tags_(std::size_t(d.sets) * std::size_t(d.ring), -1) {}

    // Source row `y` filtered along the row by pass `set`: B, G, R, A floats per column.
    const float* row(int set, int y) {
        const std::size_t slot = std::size_t(set) * std::size_t(d_.ring) + std::size_t(y % d_.ring);
        float* out = rows_.data() + slot * std::size_t(width_) * 4;
        if (tags_[slot] == y) return out;
        tags_[slot] = y;
        const std::uint8_t* src = recording_.row(y);
        for (int x = 0; x < width_; ++x) {
            const AxisTaps& a = d_.columns[std::size_t(x)];
            float acc[4] = {0, 0, 0, 0};
            if (d_.mode == 2) {
                lerp(src, a.tap[set], acc, 1.0f);
            } else {
                const float share = 1.0f / float(a.count);
                for (int i = 0; i < a.count; ++i) lerp(src, a.tap[i], acc, share);
            }
            std::memcpy(out + std::size_t(x) * 4, acc, sizeof acc);
        }
        return out;
    }

private:
    static void lerp(const std::uint8_t* src, const Tap& t, float (&acc)[4], float share) {
        const std::uint8_t* p0 = src + std::size_t(t.i0) * 4;
        const std::uint8_t* p1 = src + std::size_t(t.i1) * 4;
        const float b = t.f * share, a = share - b;
        for (int c = 0; c < 4; ++c) acc[c] += a * float(p0[c]) + b * float(p1[c]);
    }

    const RecordingDraw& d_;
    const PixelBuffer& recording_;
    int width_;
    std::vector<float> rows_;
    std::vector<int> tags_;
};

// The recording's picture at column x of output row `y` (both from the area's corner), from
// the rows filtered along the row: B, G, R, A, 0 to 255, premultiplied.
void pictureRow(const RecordingDraw& d, RowCache& cache, int y, float* out) {
    const AxisTaps& r = d.rows[std::size_t(y)];
    const int width = d.area.width;
    auto lerpRows = [&](int set, const Tap& t, float* dst, float share) {
        const float* a = cache.row(set, t.i0);
        const float* b = cache.row(set, t.i1);
        const float wb = t.f * share, wa = share - wb;
        for (int i = 0; i < width * 4; ++i) dst[i] += wa * a[i] + wb * b[i];
    };
    std::fill(out, out + std::size_t(width) * 4, 0.0f);
    if (d.mode != 2) {
        const float share = 1.0f / float(r.count);
        for (int j = 0; j < r.count; ++j) lerpRows(0, r.tap[j], out, share);
        return;
    }
    // Bicubic: the middle, top and bottom taps from the middle pass, the left and right from
    // the outer passes, as the shader's five taps.
    thread_local std::vector<float> scratch;
    scratch.assign(std::size_t(width) * 4 * 4, 0.0f);
    float* top = scratch.data();
    float* bottom = top + width * 4;
    float* left = bottom + width * 4;
    float* right = left + width * 4;
    lerpRows(1, r.tap[1], out, 1.0f);
    lerpRows(1, r.tap[0], top, 1.0f);
    lerpRows(1, r.tap[2], bottom, 1.0f);
    lerpRows(0, r.tap[1], left, 1.0f);
    lerpRows(2, r.tap[1], right, 1.0f);
    for (int x = 0; x < width; ++x) {
        const AxisTaps& c = d.columns[std::size_t(x)];
        const float wM = c.w[1] * r.w[1], wT = c.w[1] * r.w[0], wB = c.w[1] * r.w[2];
        const float wL = c.w[0] * r.w[1], wR = c.w[2] * r.w[1];
        const float norm = 1.0f / (wM + wT + wB + wL + wR);
        float* o = out + x * 4;
        const float *t = top + x * 4, *b = bottom + x * 4, *l = left + x * 4, *rt = right + x * 4;
        float v[4];
        for (int k = 0; k < 4; ++k) {
            v[k] = std::max((o[k] * wM + t[k] * wT + b[k] * wB + l[k] * wL + rt[k] * wR) * norm, 0.0f);
        }
        if (d.sharpen > 0.0f) {
            for (int k = 0; k < 4; ++k) {
                const float around = 0.25f * (t[k] + b[k] + l[k] + rt[k]);
                v[k] = std::clamp(v[k] + (v[k] - around) * d.sharpen, 0.0f, v[3]);
            }
            v[3] = std::clamp(v[3], 0.0f, v[3]);
        }
        std::memcpy(o, v, sizeof v);
    }
}

// Puts a B, G, R, A colour (0 to 255) into an R, G, B, A pixel, over what is there.
void blendOver(std::uint8_t* dst, const float* bgra) {
    const float keep = 1.0f - bgra[3] / 255.0f;
    dst[0] = toByte(bgra[2] + dst[0] * keep);
    dst[1] = toByte(bgra[1] + dst[1] * keep);
    dst[2] = toByte(bgra[0] + dst[2] * keep);
    dst[3] = toByte(bgra[3] + dst[3] * keep);
}

// The recording's pixels of output row `y` of the canvas.
void drawRecordingRow(const RecordingDraw& d, RowCache& cache, int y, std::uint8_t* outRow, std::vector<float>& picture) {
    const int row = y - d.area.y;
    pictureRow(d, cache, row, picture.data());
    const bool inRows = d.interior && y >= d.interior->y && y < d.interior->y + d.interior->height;
    const int ix0 = inRows ? d.interior->x : 0, ix1 = inRows ? d.interior->x + d.interior->width : 0;
    const float py = float(y) + 0.5f;
    for (int x = 0; x < d.area.width; ++x) {
        const int cx = d.area.x + x;
        const float* c = picture.data() + x * 4;
        std::uint8_t* dst = outRow + std::size_t(cx) * 4;
        if (cx >= ix0 && cx < ix1) {
            // Wholly inside the picture, at full opacity.
            dst[0] = toByte(c[2]);
            dst[1] = toByte(c[1]);
            dst[2] = toByte(c[0]);
            dst[3] = toByte(c[3]);
            continue;
        }
        const float px = float(cx) + 0.5f;
        const float outer = roundedBoxDistance(px, py, d.ox, d.oy, d.w, d.h, d.radius);
        if (outer > 0.5f) continue;
        float colour[4];
        if (d.inset > 0.0f) {
            const float inner = roundedBoxDistance(px, py, d.ix, d.iy, d.iw, d.ih, d.innerRadius);
            const float k = edgeCoverage(inner);
            for (int i = 0; i < 4; ++i) colour[i] = d.insetColor[i] + (c[i] - d.insetColor[i]) * k;
        } else {
            std::memcpy(colour, c, sizeof colour);
        }
        const float cover = edgeCoverage(outer) * d.alpha;
        for (float& v : colour) v *= cover;
        blendOver(dst, colour);
    }
}

}  // namespace

CpuCompositor::CpuCompositor(int threads) : threads_(threads > 0 ? threads : std::min(usableCores(), 4)) {}

template <typename Fn>
void CpuCompositor::forBands(int top, int bottom, const Fn& fn) {
    const int total = bottom - top;
    if (total <= 0) return;
    const int bands = std::clamp(std::min(threads_, total / 16), 1, threads_);
    std::vector<std::thread> workers;
    std::vector<std::exception_ptr> errors(static_cast<std::size_t>(bands));
    auto run = [&](int band) {
        try {
            fn(top + total * band / bands, top + total * (band + 1) / bands);
        } catch (...) {
            errors[std::size_t(band)] = std::current_exception();
        }
    };
    for (int band = 1; band < bands; ++band) {
        try {
            workers.emplace_back(run, band);
        } catch (const std::system_error&) {
            run(band);  // no thread to spare: drawn here
        }
    }
    run(0);
    for (auto& w : workers) w.join();
    for (auto& e : errors) {
        if (e) std::rethrow_exception(e);
    }
}

void CpuCompositor::makeLayer(const FramePlan& plan, const QImage& background, const std::optional<PixelRect>& hole) {
    const int W = plan.W, H = plan.H;
    if (layer_.width != W || layer_.height != H) layer_ = PixelBuffer(W, H);
    const bool hasBackground = !background.isNull() && background.width() == W && background.height() == H &&
                               background.format() == QImage::Format_ARGB32_Premultiplied;
    PixelRect shadowArea{0, 0, 0, 0};
    if (plan.shadowQuad) {
        shadowArea = intersect(pixelsOf(*plan.shadowQuad), {0, 0, W, H});
        if (plan.scissor) shadowArea = intersect(shadowArea, *plan.scissor);
    }
    const ShadowRecord& s = plan.shadow;
    const float sigma = std::max(s.blurRadius * 0.5f, 0.25f);
    forBands(0, H, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            std::uint8_t* row = layer_.row(y);
            const uchar* bg = hasBackground ? background.constScanLine(y) : nullptr;
            const bool shadowRow = y >= shadowArea.y && y < shadowArea.y + shadowArea.height;
            for (int x = 0; x < W; ++x) {
                if (contains(hole, x, y)) {
                    x = hole->x + hole->width - 1;
                    continue;
                }
                std::uint8_t* p = row + std::size_t(x) * 4;
                // Black, then the picture over it.
                if (bg) {
                    const uchar* b = bg + std::size_t(x) * 4;
                    const float keep = 1.0f - b[3] / 255.0f;
                    p[0] = toByte(b[2]);
                    p[1] = toByte(b[1]);
                    p[2] = toByte(b[0]);
                    p[3] = toByte(b[3] + 255.0f * keep);
                } else {
                    p[0] = p[1] = p[2] = 0;
                    p[3] = 255;
                }
                if (shadowRow && x >= shadowArea.x && x < shadowArea.x + shadowArea.width) {
                    const float d = roundedBoxDistance(float(x) + 0.5f, float(y) + 0.5f, s.origin[0], s.origin[1],
                                                       s.size[0], s.size[1], s.cornerRadius);
                    const float strength = 0.5f - 0.5f * erfApprox(d / (sigma * 1.41421356f));
                    const float colour[4] = {s.color[2] * strength * 255.0f, s.color[1] * strength * 255.0f,
                                             s.color[0] * strength * 255.0f, s.color[3] * strength * 255.0f};
                    blendOver(p, colour);
                }
            }
        }
    });
    ++layers_;
}

void CpuCompositor::drawBase(PixelBuffer& out, const FramePlan& plan, const QImage& background,
                             const PixelBuffer& recording) {
    const int W = plan.W, H = plan.H;
    if (out.width != W || out.height != H) out = PixelBuffer(W, H);
    const std::optional<PixelRect> hole = plan.opaqueRecording;

    LayerKey key;
    key.background = background.isNull() ? 0 : background.cacheKey();
    key.W = W;
    key.H = H;
    if (plan.shadowQuad) {
        key.shadowPixels = pixelsOf(*plan.shadowQuad);
        const float* v = reinterpret_cast<const float*>(&plan.shadow);
        key.shadow.assign(v, v + sizeof plan.shadow / sizeof(float));
    }
    key.scissor = plan.scissor;
    key.hole = hole;
    if (!layerKey_ || !(*layerKey_ == key)) {
        makeLayer(plan, background, hole);
        layerKey_ = std::move(key);
    }

    const bool drawsRecording = plan.screenQuad && recording.width > 0 && recording.height > 0;
    const RecordingDraw d = drawsRecording ? planRecording(plan, recording) : RecordingDraw{};
    forBands(0, H, [&](int y0, int y1) {
        const std::size_t rowBytes = std::size_t(W) * 4;
        for (int y = y0; y < y1; ++y) {
            std::uint8_t* dst = out.row(y);
            const std::uint8_t* src = layer_.row(y);
            if (hole && y >= hole->y && y < hole->y + hole->height) {
                std::memcpy(dst, src, std::size_t(hole->x) * 4);
                const std::size_t right = std::size_t(hole->x + hole->width) * 4;
                std::memcpy(dst + right, src + right, rowBytes - right);
            } else {
                std::memcpy(dst, src, rowBytes);
            }
        }
        if (!drawsRecording) return;
        const int r0 = std::max(y0, d.area.y), r1 = std::min(y1, d.area.y + d.area.height);
        if (r0 >= r1 || d.area.width <= 0) return;
        RowCache cache(d, recording);
        std::vector<float> picture(std::size_t(d.area.width) * 4);
        for (int y = r0; y < r1; ++y) drawRecordingRow(d, cache, y, out.row(y), picture);
    });
}

}  // namespace qm
