#include "platform/media/yuv_conversion.hpp"

#include <algorithm>
#include <vector>

// Compiled once per instruction set; HWY_DYNAMIC_DISPATCH picks the best the processor has.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "platform/media/yuv_conversion.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#ifndef QM_YUV_CONVERSION_CONSTANTS
#define QM_YUV_CONVERSION_CONSTANTS
namespace qm::yuv {

// BT.709 (Kr 0.2126, Kb 0.0722) scaled to the limited range (219 levels of luma, 224 of
// chroma), times 2^15 and rounded so that each row of the matrix keeps its sum: grey has no
// chroma and white is exactly 235.
constexpr int yR = 5983, yG = 20127, yB = 2032;     // sum 28142 = 219 ÷ 255 × 2^15
constexpr int uR = -3298, uG = -11094, uB = 14392;  // sum 0
constexpr int vR = 14392, vG = -13072, vB = -1320;  // sum 0
constexpr int lumaShift = 15;
constexpr int lumaOffset = (16 << lumaShift) + (1 << (lumaShift - 1));
// The chroma filter's weights add up to 8 × 8 = 2^6.
constexpr int chromaShift = lumaShift + 6;
constexpr int chromaOffset = (128 << chromaShift) + (1 << (chromaShift - 1));

// The luma of one pixel whose first byte is blue, or red when `redFirst`.
inline std::uint8_t lumaOf(const std::uint8_t* pixel, bool redFirst) {
    const int r = pixel[redFirst ? 0 : 2], g = pixel[1], b = pixel[redFirst ? 2 : 0];
    return static_cast<std::uint8_t>((yR * r + yG * g + yB * b + lumaOffset) >> lumaShift);
}

// The chroma of blue, green and red sums weighted by the filter.
inline void chromaOf(int b, int g, int r, std::uint8_t& u, std::uint8_t& v) {
    u = static_cast<std::uint8_t>((uR * r + uG * g + uB * b + chromaOffset) >> chromaShift);
    v = static_cast<std::uint8_t>((vR * r + vG * g + vB * b + chromaOffset) >> chromaShift);
}

}  // namespace qm::yuv
#endif

HWY_BEFORE_NAMESPACE();
namespace qm::yuv::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// a × b + c on whole numbers.
template <class V>
V MulAddInt(V a, V b, V c) {
    return hn::Add(hn::Mul(a, b), c);
}

// For `n` pixels of four rows a, b, c, d (top to bottom), each pixel's first byte blue (red
// when `redFirst`): the luma of b and, when `yc` is given, of c; and a + 3b + 3c + d of the
// first, second and third bytes into sums 0, 1 and 2.
void LumaAndColumnSums(const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* c, const std::uint8_t* d, int n,
                       bool redFirst, std::uint8_t* yb, std::uint8_t* yc, std::int32_t* sum0, std::int32_t* sum1,
                       std::int32_t* sum2) {
    const hn::ScalableTag<std::int32_t> di;
    const hn::Rebind<std::uint8_t, decltype(di)> d8;
    using VI = hn::Vec<decltype(di)>;
    const int lanes = static_cast<int>(hn::Lanes(di));
    const VI mask = hn::Set(di, 0xFF), three = hn::Set(di, 3);
    // The weights of the first, second and third bytes.
    const VI cy0 = hn::Set(di, redFirst ? yR : yB), cy1 = hn::Set(di, yG), cy2 = hn::Set(di, redFirst ? yB : yR);
    const VI offset = hn::Set(di, lumaOffset);
    auto load = [&](const std::uint8_t* row, int x) { return hn::LoadU(di, reinterpret_cast<const std::int32_t*>(row) + x); };
    auto channel = [&](VI p, int shift) { return hn::And(hn::ShiftRightSame(p, shift), mask); };
    auto luma = [&](VI first, VI second, VI third) {
        const VI sum = MulAddInt(third, cy2, MulAddInt(second, cy1, MulAddInt(first, cy0, offset)));
        return hn::DemoteTo(d8, hn::ShiftRight<lumaShift>(sum));
    };
    int x = 0;
    for (; x + lanes <= n; x += lanes) {
        const VI pa = load(a, x), pb = load(b, x), pc = load(c, x), pd = load(d, x);
        VI bc[3], bb[3];
        std::int32_t* sums[3] = {sum0, sum1, sum2};
        for (int ch = 0; ch < 3; ++ch) {
            bb[ch] = channel(pb, 8 * ch);
            bc[ch] = channel(pc, 8 * ch);
            const VI outer = hn::Add(channel(pa, 8 * ch), channel(pd, 8 * ch));
            hn::StoreU(MulAddInt(hn::Add(bb[ch], bc[ch]), three, outer), di, sums[ch] + x);
        }
        hn::StoreU(luma(bb[0], bb[1], bb[2]), d8, yb + x);
        if (yc) hn::StoreU(luma(bc[0], bc[1], bc[2]), d8, yc + x);
    }
    for (; x < n; ++x) {
        yb[x] = lumaOf(b + 4 * x, redFirst);
        if (yc) yc[x] = lumaOf(c + 4 * x, redFirst);
        std::int32_t* sums[3] = {sum0, sum1, sum2};
        for (int ch = 0; ch < 3; ++ch) {
            sums[ch][x] = a[4 * x + ch] + d[4 * x + ch] + 3 * (b[4 * x + ch] + c[4 * x + ch]);
        }
    }
}

// For `count` chroma samples: column sums s[2k − 1] + 3 s[2k] + 3 s[2k + 1] + s[2k + 2] of
// each channel (s[-1] and the columns past the picture hold the edge's), turned into Cb, Cr.
void ChromaFromColumnSums(const std::int32_t* sumB, const std::int32_t* sumG, const std::int32_t* sumR, int count,
                          std::uint8_t* u, std::uint8_t* v) {
    const hn::ScalableTag<std::int32_t> di;
    const hn::Rebind<std::uint8_t, decltype(di)> d8;
    using VI = hn::Vec<decltype(di)>;
    const int lanes = static_cast<int>(hn::Lanes(di));
    const VI three = hn::Set(di, 3), offset = hn::Set(di, chromaOffset);
    auto filtered = [&](const std::int32_t* s, int k) {
        VI before, at, next, after;
        hn::LoadInterleaved2(di, s + 2 * k - 1, before, at);
        hn::LoadInterleaved2(di, s + 2 * k + 1, next, after);
        return MulAddInt(hn::Add(at, next), three, hn::Add(before, after));
    };
    int k = 0;
    for (; k + lanes <= count; k += lanes) {
        const VI blue = filtered(sumB, k), green = filtered(sumG, k), red = filtered(sumR, k);
        const VI cb = MulAddInt(red, hn::Set(di, uR), MulAddInt(green, hn::Set(di, uG), MulAddInt(blue, hn::Set(di, uB), offset)));
        const VI cr = MulAddInt(red, hn::Set(di, vR), MulAddInt(green, hn::Set(di, vG), MulAddInt(blue, hn::Set(di, vB), offset)));
        hn::StoreU(hn::DemoteTo(d8, hn::ShiftRight<chromaShift>(cb)), d8, u + k);
        hn::StoreU(hn::DemoteTo(d8, hn::ShiftRight<chromaShift>(cr)), d8, v + k);
    }
    for (; k < count; ++k) {
        auto sum = [k](const std::int32_t* s) { return s[2 * k - 1] + 3 * (s[2 * k] + s[2 * k + 1]) + s[2 * k + 2]; };
        chromaOf(sum(sumB), sum(sumG), sum(sumR), u[k], v[k]);
    }
}

}  // namespace qm::yuv::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace qm {
namespace yuv {
HWY_EXPORT(LumaAndColumnSums);
HWY_EXPORT(ChromaFromColumnSums);
}  // namespace yuv

namespace {

// The chroma rows [firstChromaRow, endChromaRow) of a picture whose row y is row(y), and the
// luma rows they cover.
template <typename Row>
void toYuv420(const Row& rowAt, bool redFirst, int width, int height, const Yuv420Planes& out, int firstChromaRow,
              int endChromaRow) {
    if (width <= 0 || height <= 0) return;
    const int chromaWidth = (width + 1) / 2;
    firstChromaRow = std::max(firstChromaRow, 0);
    endChromaRow = std::min(endChromaRow, (height + 1) / 2);
    // Each channel's column sums of one chroma row, for the pixels -1 to width + 1 (those
    // outside the picture repeat its edge).
    const std::size_t span = static_cast<std::size_t>(width) + 3;
    std::vector<std::int32_t> sums(3 * span);
    std::int32_t* channel[3] = {sums.data() + 1, sums.data() + 1 + span, sums.data() + 1 + 2 * span};
    // Blue, green and red sums, whichever byte each channel is in.
    std::int32_t* blue = channel[redFirst ? 2 : 0];
    std::int32_t* red = channel[redFirst ? 0 : 2];
    auto row = [&](int y) { return rowAt(std::clamp(y, 0, height - 1)); };
    for (int j = firstChromaRow; j < endChromaRow; ++j) {
        const int top = 2 * j;
        std::uint8_t* yTop = out.y + out.yStride * top;
        std::uint8_t* yBottom = top + 1 < height ? yTop + out.yStride : nullptr;
        HWY_DYNAMIC_DISPATCH(yuv::LumaAndColumnSums)(row(top - 1), row(top), row(top + 1), row(top + 2), width, redFirst,
                                                     yTop, yBottom, channel[0], channel[1], channel[2]);
        for (std::int32_t* s : channel) {
            s[-1] = s[0];
            s[width] = s[width + 1] = s[width - 1];
        }
        HWY_DYNAMIC_DISPATCH(yuv::ChromaFromColumnSums)(blue, channel[1], red, chromaWidth, out.u + out.uStride * j,
                                                        out.v + out.vStride * j);
    }
}

}  // namespace

void bgraToYuv420Bt709(const std::uint8_t* bgra, std::size_t bytesPerRow, int width, int height,
                       const Yuv420Planes& out, int firstChromaRow, int endChromaRow) {
    toYuv420([&](int y) { return bgra + bytesPerRow * static_cast<std::size_t>(y); }, false, width, height, out,
             firstChromaRow, endChromaRow);
}

void toYuv420Bt709(const PixelRows& picture, const Yuv420Planes& out, int firstChromaRow, int endChromaRow) {
    if (picture.rows.size() < static_cast<std::size_t>(std::max(picture.height, 0))) return;
    toYuv420([&](int y) { return picture.rows[static_cast<std::size_t>(y)]; }, picture.redFirst, picture.width,
             picture.height, out, firstChromaRow, endChromaRow);
}

}  // namespace qm
#endif
