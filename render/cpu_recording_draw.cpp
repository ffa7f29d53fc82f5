// The recording as the CPU compositor draws it over the layers beneath: where it lies and how
// it is filtered, its rows filtered along the row and kept while the canvas rows need them,
// the motion-blurred smear, and the first layers drawn with the recording over them.
#include "render/cpu_compositor.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <system_error>
#include <thread>

#include "render/cpu_camera.hpp"
#include "render/cpu_draws.hpp"
#include "render/cpu_compositor_parts.hpp"
#include "render/cpu_kernels.hpp"
#include "render/shader_records.hpp"


namespace qm {

namespace {

// The frame's outline at one placement or moment, as the edge kernels take it.
template <class Placement>
kernels::FrameOutline frameOutline(const Placement& p, const float (&insetColour)[4]) {
    kernels::FrameOutline outline;
    outline.ox = p.ox;
    outline.oy = p.oy;
    outline.w = p.w;
    outline.h = p.h;
    outline.radius = p.radius;
    outline.inset = p.inset > 0.0f;
    outline.ix = p.ix;
    outline.iy = p.iy;
    outline.iw = p.iw;
    outline.ih = p.ih;
    outline.innerRadius = p.innerRadius;
    std::copy(std::begin(insetColour), std::end(insetColour), outline.insetColour);
    return outline;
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

// The frame drawn at one rectangle: its rounded outline, and inside its inset border the
// cropped recording, as the shader works them out.
struct FrameShape {
    float ox = 0, oy = 0, w = 0, h = 0;  // the drawn rectangle
    float radius = 0, inset = 0;
    float ix = 0, iy = 0, iw = 0, ih = 0;  // inside the inset
    float innerRadius = 0;
};

FrameShape frameShapeAt(const ScreenRecord& r, float ox, float oy, float w, float h) {
    FrameShape f;
    f.ox = ox;
    f.oy = oy;
    f.w = w;
    f.h = h;
    const float scale = w / std::max(r.zSize[0], 1.0f);
    f.radius = r.cornerRadius * scale;
    f.inset = std::min(r.insetWidth * scale, 0.5f * std::min(w, h));
    f.ix = ox + f.inset;
    f.iy = oy + f.inset;
    f.iw = std::max(w - 2.0f * f.inset, 1.0f);
    f.ih = std::max(h - 2.0f * f.inset, 1.0f);
    f.innerRadius = std::max(f.radius - f.inset, 0.0f);
    return f;
}

// What the recording's draw needs, read once from the plan.
struct RecordingDraw : FrameShape {
    int mode = 0;  // the filter: 0 bilinear, 1 and 3 averaging, 2 bicubic
    float sharpen = 0;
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
        static_cast<FrameShape&>(d) =
            frameShapeAt(r, 0.5f * (r.rectAOrigin[0] + r.rectBOrigin[0]), 0.5f * (r.rectAOrigin[1] + r.rectBOrigin[1]),
                         0.5f * (r.rectASize[0] + r.rectBSize[0]), 0.5f * (r.rectASize[1] + r.rectBSize[1]));
    } else {
        static_cast<FrameShape&>(d) = frameShapeAt(r, r.zOrigin[0], r.zOrigin[1], r.zSize[0], r.zSize[1]);
    }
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

// The recording filtered along each row, kept for the few source rows a band needs at a
// time: R, G, B, A floats (0 to 255) per column. The bicubic filter keeps three passes (the
// outer taps, which fall on texel centres, and the middle one); the averaging filters one,
// the mean of their taps.
class RowCache {
public:
    RowCache(const RecordingDraw& d, const PixelBuffer& recording)
        : d_(d), recording_(recording), width_(d.area.width),
          rows_(std::size_t(d.sets) * std::size_t(d.ring) * std::size_t(width_) * 4),
          tags_(std::size_t(d.sets) * std::size_t(d.ring), -1) {
        // Per pass, per tap, per column: the two texels' byte offsets and their weights.
        const int taps = d.mode == 2 ? 1 : d.columns.empty() ? 1 : d.columns.front().count;
        taps_ = taps;
        for (int set = 0; set < d.sets; ++set) {
            for (int k = 0; k < taps; ++k) {
                Pass pass;
                pass.first.resize(std::size_t(width_));
                pass.second.resize(std::size_t(width_));
                pass.w0.resize(std::size_t(width_));
                pass.w1.resize(std::size_t(width_));
                for (int x = 0; x < width_; ++x) {
                    const AxisTaps& a = d.columns[std::size_t(x)];
                    const Tap& t = a.tap[d.mode == 2 ? set : k];
                    const float share = d.mode == 2 ? 1.0f : 1.0f / float(a.count);
                    pass.first[std::size_t(x)] = t.i0 * 4;
                    pass.second[std::size_t(x)] = t.i1 * 4;
                    pass.w0[std::size_t(x)] = (1.0f - t.f) * share;
                    pass.w1[std::size_t(x)] = t.f * share;
                }
                passes_.push_back(std::move(pass));
            }
        }
    }

    // Source row `y` filtered along the row by pass `set`.
    const float* row(int set, int y) {
        const std::size_t slot = std::size_t(set) * std::size_t(d_.ring) + std::size_t(y % d_.ring);
        float* out = rows_.data() + slot * std::size_t(width_) * 4;
        if (tags_[slot] == y) return out;
        tags_[slot] = y;
        for (int k = 0; k < taps_; ++k) {
            const Pass& p = passes_[std::size_t(set * taps_ + k)];
            kernels::weighTexelPairs(recording_.row(y), p.first.data(), p.second.data(), p.w0.data(), p.w1.data(),
                                     width_, out, k > 0);
        }
        return out;
    }

private:
    struct Pass {
        std::vector<std::int32_t> first, second;
        std::vector<float> w0, w1;
    };
    const RecordingDraw& d_;
    const PixelBuffer& recording_;
    int width_;
    int taps_ = 1;
    std::vector<Pass> passes_;
    std::vector<float> rows_;
    std::vector<int> tags_;
};

// The bilinear filter in whole numbers, for the common case: 8-bit weights as a GPU's
// texture unit uses, rows filtered along the row kept as 16-bit R, G, B, A.
class BilinearRows {
public:
    BilinearRows(const RecordingDraw& d, const PixelBuffer& recording)
        : d_(d), recording_(recording), width_(d.area.width), first_(std::size_t(width_)), second_(std::size_t(width_)),
          weights_(std::size_t(width_)), rows_(std::size_t(d.ring) * std::size_t(width_) * 4),
          tags_(std::size_t(d.ring), -1) {
        for (int x = 0; x < width_; ++x) {
            const Tap& t = d.columns[std::size_t(x)].tap[0];
            first_[std::size_t(x)] = t.i0 * 4;
            second_[std::size_t(x)] = t.i1 * 4;
            weights_[std::size_t(x)] = static_cast<std::uint32_t>(std::lround(t.f * 256.0f));
        }
    }

    const std::uint16_t* row(int y) {
        const std::size_t slot = std::size_t(y % d_.ring);
        std::uint16_t* out = rows_.data() + slot * std::size_t(width_) * 4;
        if (tags_[slot] == y) return out;
        tags_[slot] = y;
        // B, G, R, A in, R, G, B, A out.
        kernels::mixTexelPairs(recording_.row(y), first_.data(), second_.data(), weights_.data(), width_, out,
                               kernels::Channels::rgba);
        return out;
    }

    // Output row `y` (from the area's top) as R, G, B, A bytes.
    void picture(int y, std::uint8_t* out) {
        const Tap& t = d_.rows[std::size_t(y)].tap[0];
        const std::uint16_t* a = row(t.i0);
        const std::uint16_t* b = row(t.i1);
        const std::uint32_t wb = static_cast<std::uint32_t>(std::lround(t.f * 256.0f)), wa = 256 - wb;
        kernels::mixRowsToBytes(a, b, wa, wb, width_ * 4, out);
    }

private:
    const RecordingDraw& d_;
    const PixelBuffer& recording_;
    int width_;
    std::vector<std::int32_t> first_, second_;  // byte offsets of each column's two texels
    std::vector<std::uint32_t> weights_;       // of the second, 0 to 256
    std::vector<std::uint16_t> rows_;
    std::vector<int> tags_;
};

// The averaging and bicubic filters in floating point, each step a plain loop over a row's
// R, G, B, A values that the compiler vectorises.
class FilteredRows {
public:
    FilteredRows(const RecordingDraw& d, const PixelBuffer& recording)
        : d_(d), cache_(d, recording), n_(d.area.width * 4), scratch_(std::size_t(n_) * 6) {
        if (d.mode != 2) return;
        // The column weights, one per value.
        w0_.resize(std::size_t(n_));
        w12_.resize(std::size_t(n_));
        w3_.resize(std::size_t(n_));
        for (int i = 0; i < n_; ++i) {
            const AxisTaps& c = d.columns[std::size_t(i / 4)];
            w0_[std::size_t(i)] = c.w[0];
            w12_[std::size_t(i)] = c.w[1];
            w3_[std::size_t(i)] = c.w[2];
        }
    }

    // Output row `y` (from the area's top) as R, G, B, A bytes.
    void picture(int y, std::uint8_t* bytes) {
        const AxisTaps& r = d_.rows[std::size_t(y)];
        float* out = scratch_.data();
        if (d_.mode != 2) {
            std::fill(out, out + n_, 0.0f);
            const float share = 1.0f / float(r.count);
            for (int j = 0; j < r.count; ++j) addRows(0, r.tap[j], out, share);
        } else {
            bicubic(r, out);
        }
        kernels::floatsToBytes(out, n_, bytes);
    }

private:
    void addRows(int set, const Tap& t, float* dst, float share) {
        const float* a = cache_.row(set, t.i0);
        const float* b = cache_.row(set, t.i1);
        const float wb = t.f * share, wa = share - wb;
        for (int i = 0; i < n_; ++i) dst[i] += wa * a[i] + wb * b[i];
    }
    void lerpRows(int set, const Tap& t, float* dst) {
        const float* a = cache_.row(set, t.i0);
        const float* b = cache_.row(set, t.i1);
        const float wb = t.f, wa = 1.0f - wb;
        for (int i = 0; i < n_; ++i) dst[i] = wa * a[i] + wb * b[i];
    }
    // The shader's five taps: the middle, top and bottom ones from the middle pass, the left
    // and right ones from the outer passes.
    void bicubic(const AxisTaps& r, float* out) {
        float* top = out + n_;
        float* bottom = top + n_;
        float* left = bottom + n_;
        float* right = left + n_;
        lerpRows(1, r.tap[1], out);
        lerpRows(1, r.tap[0], top);
        lerpRows(1, r.tap[2], bottom);
        lerpRows(0, r.tap[1], left);
        lerpRows(2, r.tap[1], right);
        const float r0 = r.w[0], r12 = r.w[1], r3 = r.w[2], rows = r0 + r12 + r3;
        const float* w0 = w0_.data();
        const float* w12 = w12_.data();
        const float* w3 = w3_.data();
        if (d_.sharpen > 0.0f) {
            // The unsharp mask, bounded by each pixel's alpha: rare, and done pixel by pixel.
            for (int x = 0; x < n_; x += 4) {
                float v[4];
                for (int k = 0; k < 4; ++k) {
                    const int i = x + k;
                    const float vertical = out[i] * r12 + top[i] * r0 + bottom[i] * r3;
                    v[k] = std::max((w12[i] * vertical + r12 * (w0[i] * left[i] + w3[i] * right[i])) /
                                        (w12[i] * rows + r12 * (w0[i] + w3[i])),
                                    0.0f);
                }
                for (int k = 0; k < 4; ++k) {
                    const int i = x + k;
                    const float around = 0.25f * (top[i] + bottom[i] + left[i] + right[i]);
                    out[i] = std::clamp(v[k] + (v[k] - around) * d_.sharpen, 0.0f, v[3]);
                }
            }
            return;
        }
        // One division per pixel, not per value.
        const int width = n_ / 4;
        float* inverse = right + n_;
        for (int x = 0; x < width; ++x) {
            const int i = x * 4;
            inverse[x] = 1.0f / (w12[i] * rows + r12 * (w0[i] + w3[i]));
        }
        for (int x = 0; x < width; ++x) {
            const float k = inverse[x];
            for (int c = 0; c < 4; ++c) {
                const int i = x * 4 + c;
                const float vertical = out[i] * r12 + top[i] * r0 + bottom[i] * r3;
                out[i] = (w12[i] * vertical + r12 * (w0[i] * left[i] + w3[i] * right[i])) * k;
            }
        }
    }

    const RecordingDraw& d_;
    RowCache cache_;
    int n_;
    std::vector<float> scratch_;
    std::vector<float> w0_, w12_, w3_;
};

// The recording's pixels of output row `y` of the canvas, from its picture row (R, G, B, A
// bytes for the area's columns).
void drawRecordingRow(const RecordingDraw& d, int y, const std::uint8_t* picture, std::uint8_t* outRow) {
    const bool inRows = d.interior && y >= d.interior->y && y < d.interior->y + d.interior->height;
    int ix0 = inRows ? std::max(d.interior->x, d.area.x) : d.area.x;
    int ix1 = inRows ? std::min(d.interior->x + d.interior->width, d.area.x + d.area.width) : d.area.x;
    if (ix1 < ix0) ix1 = ix0;
    // Wholly inside the picture, at full opacity: the picture itself.
    if (ix1 > ix0) {
        std::memcpy(outRow + std::size_t(ix0) * 4, picture + std::size_t(ix0 - d.area.x) * 4, std::size_t(ix1 - ix0) * 4);
    }
    const kernels::FrameOutline outline = frameOutline(d, d.insetColor);
    const float py = float(y) + 0.5f;
    auto edge = [&](int from, int to) {
        kernels::pictureEdgeOver(picture + std::size_t(from - d.area.x) * 4, outRow + std::size_t(from) * 4, from,
                                 to - from, py, outline, d.alpha);
    };
    edge(d.area.x, ix0);
    edge(ix1, d.area.x + d.area.width);
}

// How many moments the shutter averages at a point that travels `travel` pixels while it
// is open: one under a pixel, else about one per 4 pixels, at most `most`.
int momentsFor(float travel, int most) {
    if (!(travel >= 1.0f)) return 1;  // not a number counts as still
    const int limit = std::max(most, 1);
    return std::clamp(int(std::ceil(std::min(travel, 4.0f * float(limit)) * 0.25f)) + 1, 1, limit);
}

// The first moment of the shutter's n-moment series among all series of up to `most`
// moments: series n holds moments (i + 0.5) / n for i from 0 to n − 1.
int firstMoment(int n) { return n * (n - 1) / 2; }

// The motion-blurred recording: at every pixel the average of the frame drawn at evenly
// spread moments between the shutter's two rectangles, as many as the shader takes there.
// A point's travel along x depends on its column only and along y on its row only, and the
// moments' count is that of the larger travel, so a row splits into runs of one count. At
// one moment a bilinear sample is separable: the recording's rows are filtered along the row
// once per moment and kept while the canvas rows below need them, then each canvas row
// mixes two of them. Weights have 8 bits, as a GPU's texture unit uses: filtered rows hold
// B, G, R, A values times 256, their mixes times 65536.
class SmearRows {
public:
    using Moment = FrameShape;  // the frame at one moment

    // What all bands share, worked out once per frame.
    struct Shared {
        std::vector<Moment> moments;        // every series up to the frame's most moments
        // Runs of area columns whose own travel gives one count: from, to, count.
        struct Run {
            int x0, x1, n;
        };
        std::vector<Run> columnRuns;
        float zoy = 0, zh = 1, dOy = 0, dSy = 0;
        int most = 1;
    };

    static Shared share(const RecordingDraw& d, const ScreenRecord& r) {
        Shared s;
        s.most = std::clamp(int(r.sampleCount), 1, maxShutterSamples);
        s.moments.resize(std::size_t(firstMoment(s.most + 1)));
        for (int n = 1; n <= s.most; ++n) {
            for (int i = 0; i < n; ++i) {
                const float t = (float(i) + 0.5f) / float(n);
                auto mix = [t](float a, float b) { return a * (1.0f - t) + b * t; };
                s.moments[std::size_t(firstMoment(n) + i)] =
                    frameShapeAt(r, mix(r.rectAOrigin[0], r.rectBOrigin[0]), mix(r.rectAOrigin[1], r.rectBOrigin[1]),
                                 mix(r.rectASize[0], r.rectBSize[0]), mix(r.rectASize[1], r.rectBSize[1]));
            }
        }
        const float dOx = r.rectBOrigin[0] - r.rectAOrigin[0], dSx = r.rectBSize[0] - r.rectASize[0];
        const float zw = std::max(r.zSize[0], 1.0f);
        for (int x = 0; x < d.area.width; ++x) {
            const float local = (float(d.area.x + x) + 0.5f - r.zOrigin[0]) / zw;
            const int n = momentsFor(std::abs(dOx + local * dSx), s.most);
            if (s.columnRuns.empty() || s.columnRuns.back().n != n) s.columnRuns.push_back({x, x, n});
            s.columnRuns.back().x1 = x + 1;
        }
        s.zoy = r.zOrigin[1];
        s.zh = std::max(r.zSize[1], 1.0f);
        s.dOy = r.rectBOrigin[1] - r.rectAOrigin[1];
        s.dSy = r.rectBSize[1] - r.rectASize[1];
        return s;
    }

    // `sums` and `entries` are the band's own, kept between frames.
    SmearRows(const RecordingDraw& d, const ScreenRecord& r, const Shared& shared, const PixelBuffer& recording,
              std::vector<std::uint32_t>& sums, std::vector<SmearEntry>& entries)
        : d_(d), r_(r), s_(shared), recording_(recording), acc_(sums), entries_(entries) {
        acc_.resize(std::size_t(d.area.width) * 4);
        const std::size_t needed = std::size_t(firstMoment(shared.most + 1)) * 2;
        if (entries_.size() < needed) entries_.resize(needed);
        for (std::size_t i = 0; i < needed; ++i) entries_[i].x0 = entries_[i].x1 = -1;
    }

    // Lets go of the filtered rows of the moments that the rows drawn since the last call did
    // not use. A stripe of rows takes the moments of a few counts, while a frame's rows can
    // go through every count, each across the whole width: kept, those took some 25 MB a band
    // at 1080p. The moments still in use keep their rows.
    void releaseUnused() {
        for (Entry& e : entries_) {
            if (!e.used && (e.first.capacity() > 0 || e.rows[0].capacity() > 0)) e = Entry{};
            e.used = false;
        }
    }

    // Draws canvas row `y` of the recording into `outRow` (R, G, B, A bytes, the whole row).
    void draw(int y, std::uint8_t* outRow) {
        const int ax = d_.area.x, aw = d_.area.width;
        const float py = float(y) + 0.5f;
        const int rowN = momentsFor(std::abs(s_.dOy + (py - s_.zoy) / s_.zh * s_.dSy), s_.most);
        // The columns wholly inside the picture on this row.
        const bool inRows = d_.interior && y >= d_.interior->y && y < d_.interior->y + d_.interior->height;
        const int ix0 = inRows ? std::max(d_.interior->x, ax) : ax;
        const int ix1 = inRows ? std::max(std::min(d_.interior->x + d_.interior->width, ax + aw), ix0) : ax;
        std::fill(acc_.begin(), acc_.end(), 0u);
        // Runs of columns with one count; a count's runs on either side of the point that
        // holds still keep rows of their own.
        int seen[maxShutterSamples + 1] = {};
        const auto& runs = s_.columnRuns;
        for (std::size_t run = 0; run < runs.size();) {
            const int n = std::max(runs[run].n, rowN);
            const int x0 = runs[run].x0;
            while (run < runs.size() && std::max(runs[run].n, rowN) == n) ++run;
            const int x1 = runs[run - 1].x1;
            const int side = std::min(seen[n]++, 1);
            for (int i = 0; i < n; ++i) addMoment(firstMoment(n) + i, side, y, ax + x0, ax + x1, ix0, ix1);
            // The average, drawn: the picture itself inside, over what is there at the edges.
            const float share = 1.0f / (65536.0f * float(n));
            const int in0 = std::clamp(ix0, ax + x0, ax + x1), in1 = std::clamp(ix1, in0, ax + x1);
            kernels::scaleSumsToRgba(acc_.data() + std::size_t(in0 - ax) * 4, in1 - in0, share,
                                     outRow + std::size_t(in0) * 4);
            auto edge = [&](int from, int to) {
                kernels::sumsOverRgba(acc_.data() + std::size_t(from - ax) * 4, to - from, share * d_.alpha,
                                      outRow + std::size_t(from) * 4);
            };
            edge(ax + x0, in0);
            edge(in1, ax + x1);
        }
    }

private:
    using Entry = SmearEntry;

    const std::uint16_t* rowOf(Entry& e, int sourceRow) {
        const int slot = sourceRow & 1;
        std::uint16_t* out = e.rows[slot].data();
        if (e.tag[slot] == sourceRow) return out;
        e.tag[slot] = sourceRow;
        const std::uint8_t* src = recording_.row(sourceRow);
        kernels::mixTexelPairs(src, e.first.data(), e.second.data(), e.weight.data(), e.x1 - e.x0, out);
        return out;
    }

    void place(Entry& e, const Moment& m, int x0, int x1) {
        if (e.x0 == x0 && e.x1 == x1) return;
        e.x0 = x0;
        e.x1 = x1;
        const std::size_t n = std::size_t(x1 - x0);
        e.first.resize(n);
        e.second.resize(n);
        e.weight.resize(n);
        const int size = recording_.width;
        for (int x = x0; x < x1; ++x) {
            const float coord = r_.cropOrigin[0] + (float(x) + 0.5f - m.ix) / m.iw * r_.cropSize[0];
            const float t = coord * float(size) - 0.5f;
            const float fl = std::floor(t);
            const int i = int(std::clamp(fl, -1.0f, float(size)));
            const std::size_t k = std::size_t(x - x0);
            e.first[k] = std::clamp(i, 0, size - 1) * 4;
            e.second[k] = std::clamp(i + 1, 0, size - 1) * 4;
            e.weight[k] = std::uint32_t(std::lround((t - fl) * 256.0f));
        }
        for (int slot = 0; slot < 2; ++slot) {
            e.tag[slot] = -1;
            e.rows[slot].resize(n * 4);
        }
    }

    void addMoment(int index, int side, int y, int x0, int x1, int ix0, int ix1) {
        const Moment& m = s_.moments[std::size_t(index)];
        Entry& e = entries_[std::size_t(index) * 2 + std::size_t(side)];
        e.used = true;
        place(e, m, x0, x1);
        const float py = float(y) + 0.5f;
        const float coord = r_.cropOrigin[1] + (py - m.iy) / m.ih * r_.cropSize[1];
        const int size = recording_.height;
        const float t = coord * float(size) - 0.5f;
        const float fl = std::floor(t);
        const int i = int(std::clamp(fl, -1.0f, float(size)));
        const int top = std::clamp(i, 0, size - 1), bottom = std::clamp(i + 1, 0, size - 1);
        const std::uint32_t wb = std::uint32_t(std::lround((t - fl) * 256.0f)), wa = 256 - wb;
        const std::uint16_t* a = rowOf(e, top);
        const std::uint16_t* b = rowOf(e, bottom);
        const int ax = d_.area.x;
        // Inside the picture: the sample itself.
        const int in0 = std::clamp(ix0, x0, x1), in1 = std::clamp(ix1, in0, x1);
        {
            std::uint32_t* acc = acc_.data() + std::size_t(in0 - ax) * 4;
            const std::uint16_t* pa = a + std::size_t(in0 - x0) * 4;
            const std::uint16_t* pb = b + std::size_t(in0 - x0) * 4;
            kernels::addMixedRows(acc, pa, pb, wa, wb, (in1 - in0) * 4);
        }
        // At the edges: the inset border and the rounded outline of the frame at that moment.
        const kernels::FrameOutline outline = frameOutline(m, d_.insetColor);
        auto edge = [&](int from, int to) {
            kernels::addOutlinedMoment(acc_.data() + std::size_t(from - ax) * 4, a + std::size_t(from - x0) * 4,
                                       b + std::size_t(from - x0) * 4, wa, wb, from, to - from, py, outline);
        };
        edge(x0, in0);
        edge(in1, x1);
    }

    const RecordingDraw& d_;
    const ScreenRecord& r_;
    const Shared& s_;
    const PixelBuffer& recording_;
    std::vector<std::uint32_t>& acc_;  // the sums of a canvas row's moments
    std::vector<Entry>& entries_;      // per moment, per side
};

}  // namespace

void CpuCompositor::drawBase(PixelBuffer& out, const FramePlan& plan, const QImage& background,
                             const PixelBuffer& recording, const EarlierBase& earlier) {
    const int W = plan.W, H = plan.H;
    if (out.width != W || out.height != H) out = PixelBuffer(W, H);
    const std::optional<PixelRect> hole = plan.opaqueRecording;

    LayerKey key;
    key.background = background.isNull() ? 0 : background.cacheKey();
    key.W = W;
    key.H = H;
    // A shadow the recording hides wholly changes nothing that shows.
    if (visibleShadow(plan, hole)) {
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
    const std::size_t rowBytes = std::size_t(W) * 4;
    auto copyLayer = [&](int y) {
        std::uint8_t* dst = out.row(y);
        const std::uint8_t* src = layer_.row(y);
        if (hole && y >= hole->y && y < hole->y + hole->height) {
            std::memcpy(dst, src, std::size_t(hole->x) * 4);
            const std::size_t right = std::size_t(hole->x + hole->width) * 4;
            std::memcpy(dst + right, src + right, rowBytes - right);
        } else {
            std::memcpy(dst, src, rowBytes);
        }
    };
    if (drawsRecording && plan.screenVariant == screenMotionBlurVariant && plan.screen.sampleCount > 1 &&
        d.area.width > 0 && d.area.height > 0) {
        // Rows far from the point that holds still take more moments: the bands take stripes
        // of rows in turn, each the next one left as soon as it is free.
        const SmearRows::Shared shared = SmearRows::share(d, plan.screen);
        constexpr int stripe = 32;
        const int stripes = (H + stripe - 1) / stripe;
        const int bands = std::clamp(std::min(threads_, stripes), 1, threads_);
        std::atomic<int> next{0};
        bands_->run(bands, [&](int band) {
            BandScratch& scratch = *scratch_[std::size_t(band)];
            SmearRows rows(d, plan.screen, shared, recording, scratch.sums, scratch.entries);
            for (int k = next++; k < stripes; k = next++) {
                for (int y = k * stripe; y < std::min(H, (k + 1) * stripe); ++y) {
                    copyLayer(y);
                    if (y >= d.area.y && y < d.area.y + d.area.height) rows.draw(y, out.row(y));
                }
                rows.releaseUnused();
            }
        });
        return;
    }
    // A canvas row reads only the recording rows of its taps: where none of them changed it
    // is the earlier picture's row.
    const bool reuses = drawsRecording && earlier.pixels && earlier.changed && earlier.pixels->width == W &&
                        earlier.pixels->height == H && earlier.changed->size() == std::size_t(recording.height);
    auto taken = [&](int y) {
        if (!reuses || y < d.area.y || y >= d.area.y + d.area.height) return false;
        const AxisTaps& a = d.rows[std::size_t(y - d.area.y)];
        const std::vector<std::uint8_t>& changed = *earlier.changed;
        for (int i = 0; i < a.count; ++i) {
            if (changed[std::size_t(a.tap[i].i0)] || changed[std::size_t(a.tap[i].i1)]) return false;
        }
        return true;
    };
    forBands(0, H, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            if (!taken(y)) {
                copyLayer(y);
            } else if (earlier.pixels != &out) {
                std::memcpy(out.row(y), earlier.pixels->row(y), rowBytes);
            }
        }
        if (!drawsRecording) return;
        const int r0 = std::max(y0, d.area.y), r1 = std::min(y1, d.area.y + d.area.height);
        if (r0 >= r1 || d.area.width <= 0) return;
        std::vector<std::uint8_t> bytes(std::size_t(d.area.width) * 4);
        auto drawRows = [&](auto& rows) {
            for (int y = r0; y < r1; ++y) {
                if (taken(y)) continue;
                rows.picture(y - d.area.y, bytes.data());
                drawRecordingRow(d, y, bytes.data(), out.row(y));
            }
        };
        if (d.mode == 0) {
            BilinearRows rows(d, recording);
            drawRows(rows);
        } else {
            FilteredRows rows(d, recording);
            drawRows(rows);
        }
    });
}

}  // namespace qm
