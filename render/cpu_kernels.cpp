#include "render/cpu_kernels.hpp"

#include <algorithm>
#include <cstring>

// Compiled once per instruction set; HWY_DYNAMIC_DISPATCH picks the best the processor has.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "render/cpu_kernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "render/cpu_pixel_bytes-inl.hpp"

HWY_BEFORE_NAMESPACE();
namespace qm::kernels::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Runs body(x, pixels) over [x0, x1) a vector at a time; the last, partial vector works on a
// copy padded with the first pixel so every lane reads something valid.
template <typename T, typename Body>
void inVectors(T* items, int x0, int x1, std::size_t lanes, const Body& body) {
    int x = x0;
    for (; x + int(lanes) <= x1; x += int(lanes)) body(x, items + x);
    if (x >= x1) return;
    HWY_ALIGN T padded[HWY_MAX_BYTES / sizeof(T)];
    const int left = x1 - x;
    for (std::size_t i = 0; i < lanes; ++i) std::memcpy(padded + i, items + x, sizeof(T));
    std::memcpy(padded, items + x, std::size_t(left) * sizeof(T));
    body(x, padded);
    std::memcpy(items + x, padded, std::size_t(left) * sizeof(T));
}

// The soft shadow's strength (0 to 1) along one row: the rounded box's distance at each pixel
// through the shader's error-function approximation.
struct ShadowShape {
    using DF = hn::ScalableTag<float>;
    using VF = hn::Vec<DF>;
    DF df;
    VF centre, halfWidth, radius, qy, my2, zero, one, half, spread, c0, c1, c2, c3, offsets;

    ShadowShape(const SoftShadow& s, float py) {
        const float hw = s.w * 0.5f, hh = s.h * 0.5f;
        const float r = std::clamp(s.radius, 0.0f, std::min(hw, hh));
        const float qyScalar = std::abs(py - (s.oy + hh)) - hh + r;
        const float myScalar = std::max(qyScalar, 0.0f);
        centre = hn::Set(df, s.ox + hw);
        halfWidth = hn::Set(df, hw);
        radius = hn::Set(df, r);
        qy = hn::Set(df, qyScalar);
        my2 = hn::Set(df, myScalar * myScalar);
        zero = hn::Zero(df);
        one = hn::Set(df, 1.0f);
        half = hn::Set(df, 0.5f);
        spread = hn::Set(df, s.spread);
        c0 = hn::Set(df, 0.278393f);
        c1 = hn::Set(df, 0.230389f);
        c2 = hn::Set(df, 0.000972f);
        c3 = hn::Set(df, 0.078108f);
        offsets = hn::Iota(df, 0.5f);
    }

    // At the vector of pixels from column x.
    VF at(int x) const {
        const VF px = hn::Add(hn::Set(df, float(x)), offsets);
        const VF qx = hn::Add(hn::Sub(hn::Abs(hn::Sub(px, centre)), halfWidth), radius);
        const VF mx = hn::Max(qx, zero);
        const VF d = hn::Sub(hn::Add(hn::Sqrt(hn::MulAdd(mx, mx, my2)), hn::Min(hn::Max(qx, qy), zero)), radius);
        // The shader's error-function approximation.
        const VF e = hn::Mul(d, spread);
        const VF a = hn::Abs(e);
        VF t = hn::MulAdd(hn::MulAdd(hn::MulAdd(hn::MulAdd(c3, a, c2), a, c1), a, c0), a, one);
        t = hn::Mul(t, t);
        const VF sign = hn::CopySignToAbs(one, e);
        const VF erf = hn::Sub(sign, hn::Div(sign, hn::Mul(t, t)));
        return hn::Sub(half, hn::Mul(half, erf));
    }
};

// The shadow's colour at given strengths put over R, G, B, A pixels.
struct ShadowBlend {
    using DF = hn::ScalableTag<float>;
    using VF = hn::Vec<DF>;
    using DI = hn::RebindToSigned<DF>;
    using DU = hn::RebindToUnsigned<DF>;
    using VU = hn::Vec<DU>;
    DF df;
    DI di;
    DU du;
    VF colour[4], zero, one, half, top;

    explicit ShadowBlend(const SoftShadow& s) {
        // The shadow's colour in the row's byte order: R, G, B, A.
        colour[0] = hn::Set(df, s.colour[2]);
        colour[1] = hn::Set(df, s.colour[1]);
        colour[2] = hn::Set(df, s.colour[0]);
        colour[3] = hn::Set(df, s.colour[3]);
        zero = hn::Zero(df);
        one = hn::Set(df, 1.0f);
        half = hn::Set(df, 0.5f);
        top = hn::Set(df, 255.0f);
    }

    VU over(VU p, VF strength) const {
        const VF alpha = hn::Mul(colour[3], strength);
        const VF keep = hn::Sub(one, hn::Div(alpha, top));
        VU result = hn::Zero(du);
        for (int c = 0; c < 4; ++c) {
            const VF value = ByteAt(du, p, 8 * c);
            const VF mixed = hn::MulAdd(value, keep, c == 3 ? alpha : hn::Mul(colour[c], strength));
            const VF clamped = hn::Add(hn::Min(hn::Max(mixed, zero), top), half);
            result = hn::Or(result, hn::ShiftLeftSame(hn::BitCast(du, hn::ConvertTo(di, clamped)), 8 * c));
        }
        return result;
    }
};

void ShadowOver(std::uint8_t* rgba, int x0, int x1, float py, const SoftShadow& s) {
    if (x1 <= x0) return;
    const ShadowShape shape(s, py);
    const ShadowBlend blend(s);
    auto* pixels = reinterpret_cast<std::uint32_t*>(rgba);
    inVectors(pixels, x0, x1, hn::Lanes(shape.df), [&](int x, std::uint32_t* at) {
        hn::StoreU(blend.over(hn::LoadU(blend.du, at), shape.at(x)), blend.du, at);
    });
}

void ShadowStrengths(float* strengths, int x0, int x1, float py, const SoftShadow& s) {
    if (x1 <= x0) return;
    const ShadowShape shape(s, py);
    const std::size_t lanes = hn::Lanes(shape.df);
    int x = x0;
    for (; x + int(lanes) <= x1; x += int(lanes)) hn::StoreU(shape.at(x), shape.df, strengths + (x - x0));
    if (x >= x1) return;
    HWY_ALIGN float rest[HWY_MAX_BYTES / sizeof(float)];
    hn::Store(shape.at(x), shape.df, rest);
    std::memcpy(strengths + (x - x0), rest, std::size_t(x1 - x) * sizeof(float));
}

void ShadowOverWith(std::uint8_t* rgba, int x0, int x1, const float* strengths, const SoftShadow& s) {
    if (x1 <= x0) return;
    const ShadowBlend blend(s);
    const hn::ScalableTag<float> df;
    const std::size_t lanes = hn::Lanes(df);
    auto* pixels = reinterpret_cast<std::uint32_t*>(rgba);
    int x = x0;
    for (; x + int(lanes) <= x1; x += int(lanes)) {
        hn::StoreU(blend.over(hn::LoadU(blend.du, pixels + x), hn::LoadU(df, strengths + (x - x0))), blend.du, pixels + x);
    }
    if (x >= x1) return;
    // The last pixels, in copies padded with the last one.
    HWY_ALIGN std::uint32_t at[HWY_MAX_BYTES / 4];
    HWY_ALIGN float strength[HWY_MAX_BYTES / 4];
    for (std::size_t i = 0; i < lanes; ++i) {
        const int k = std::min(x + int(i), x1 - 1);
        at[i] = pixels[k];
        strength[i] = strengths[k - x0];
    }
    hn::Store(blend.over(hn::Load(blend.du, at), hn::Load(df, strength)), blend.du, at);
    std::memcpy(pixels + x, at, std::size_t(x1 - x) * 4);
}

#if HWY_TARGET == HWY_SCALAR
// Without vectors (the baseline the others are chosen over): the same sums, a column at a time.
void MixTexelPairs(const std::uint8_t* source, const std::int32_t* first, const std::int32_t* second,
                   const std::uint32_t* weight, int n, std::uint16_t* out, Channels order) {
    const bool swap = order == Channels::rgba;
    auto swapped = [](std::uint32_t t) { return (t & 0xFF00FF00u) | ((t >> 16) & 0xFFu) | ((t & 0xFFu) << 16); };
    for (int x = 0; x < n; ++x) {
        std::uint32_t t0, t1;
        std::memcpy(&t0, source + first[x], 4);
        std::memcpy(&t1, source + second[x], 4);
        if (swap) {
            t0 = swapped(t0);
            t1 = swapped(t1);
        }
        const std::uint32_t wb = weight[x], wa = 256 - wb;
        const std::uint32_t blueRed = (t0 & 0x00FF00FFu) * wa + (t1 & 0x00FF00FFu) * wb;
        const std::uint32_t greenAlpha = ((t0 >> 8) & 0x00FF00FFu) * wa + ((t1 >> 8) & 0x00FF00FFu) * wb;
        std::uint16_t* o = out + std::size_t(x) * 4;
        o[0] = std::uint16_t(blueRed);
        o[1] = std::uint16_t(greenAlpha);
        o[2] = std::uint16_t(blueRed >> 16);
        o[3] = std::uint16_t(greenAlpha >> 16);
    }
}
#else
void MixTexelPairs(const std::uint8_t* source, const std::int32_t* first, const std::int32_t* second,
                   const std::uint32_t* weight, int n, std::uint16_t* out, Channels order) {
    const hn::ScalableTag<std::uint32_t> du;
    const hn::RebindToSigned<decltype(du)> di;
    const hn::Repartition<std::uint16_t, decltype(du)> d16;
    const std::size_t lanes = hn::Lanes(du);
    const auto* texels = reinterpret_cast<const std::uint32_t*>(source);
    const auto pairMask = hn::Set(du, 0x00FF00FFu);
    const auto full = hn::Set(du, 256u);
    const bool swap = order == Channels::rgba;
    const auto middle = hn::Set(du, 0xFF00FF00u), low = hn::Set(du, 0xFFu);
    auto ordered = [&](hn::Vec<decltype(du)> t) {
        if (!swap) return t;
        return hn::Or(hn::And(t, middle), hn::Or(hn::And(hn::ShiftRight<16>(t), low), hn::ShiftLeft<16>(hn::And(t, low))));
    };
    auto texel = [&](const std::int32_t* at) { return ordered(hn::GatherOffset(du, texels, hn::LoadU(di, at))); };
    // Two channels at a time, each in 16 bits of a 32-bit lane: 255 × 256 fits, so 16-bit
    // products give the same sums.
    auto blend = [&](hn::Vec<decltype(du)> t0, hn::Vec<decltype(du)> t1, const std::uint32_t* w, std::uint16_t* o) {
        const auto wb32 = hn::LoadU(du, w);
        const auto wa32 = hn::Sub(full, wb32);
        const auto wa = hn::BitCast(d16, hn::Or(wa32, hn::ShiftLeft<16>(wa32)));
        const auto wb = hn::BitCast(d16, hn::Or(wb32, hn::ShiftLeft<16>(wb32)));
        auto pair = [&](hn::Vec<decltype(du)> t) { return hn::BitCast(d16, hn::And(t, pairMask)); };
        const auto blueRed = hn::Add(hn::Mul(pair(t0), wa), hn::Mul(pair(t1), wb));
        const auto greenAlpha = hn::Add(hn::Mul(pair(hn::ShiftRight<8>(t0)), wa), hn::Mul(pair(hn::ShiftRight<8>(t1)), wb));
        hn::StoreInterleaved2(blueRed, greenAlpha, d16, o);
    };
    auto mix = [&](const std::int32_t* a, const std::int32_t* b, const std::uint32_t* w, std::uint16_t* o) {
        blend(texel(a), texel(b), w, o);
    };
    int x = 0;
#if HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX3_DL
    // A vector's columns read texels a few dozen bytes apart at most unless the row shrinks
    // to less than half: when all lie within 32 texels, two loads and two lane permutations
    // fetch them, several times faster than gathers. The loads take exactly the texels from
    // the first to the last one read, so they never reach past the row.
    const auto lookup = [&](hn::Vec<decltype(du)> lo, hn::Vec<decltype(du)> hi, hn::Vec<decltype(di)> at) {
        return ordered(hn::Vec<decltype(du)>{_mm512_permutex2var_epi32(lo.raw, at.raw, hi.raw)});
    };
    for (; x + int(lanes) <= n; x += int(lanes)) {
        const int from = first[x] >> 2;
        const auto at0 = hn::Sub(hn::ShiftRight<2>(hn::LoadU(di, first + x)), hn::Set(di, from));
        const auto at1 = hn::Sub(hn::ShiftRight<2>(hn::LoadU(di, second + x)), hn::Set(di, from));
        const int last = std::max(first[x + int(lanes) - 1], second[x + int(lanes) - 1]) >> 2;
        // Every index from `from` up to `last` (compared unsigned, so none lies before it).
        const auto reach = hn::Set(du, std::uint32_t(last - from + 1));
        if (last < from || last - from >= 32 || !hn::AllTrue(du, hn::Lt(hn::BitCast(du, at0), reach)) ||
            !hn::AllTrue(du, hn::Lt(hn::BitCast(du, at1), reach))) {
            mix(first + x, second + x, weight + x, out + std::size_t(x) * 4);
            continue;
        }
        const std::size_t count = std::size_t(last - from + 1);
        const auto lo = hn::MaskedLoad(hn::FirstN(du, std::min(count, lanes)), du, texels + from);
        const auto hi = hn::MaskedLoad(hn::FirstN(du, count > lanes ? count - lanes : 0), du, texels + from + lanes);
        blend(lookup(lo, hi, at0), lookup(lo, hi, at1), weight + x, out + std::size_t(x) * 4);
    }
#endif
    for (; x + int(lanes) <= n; x += int(lanes)) mix(first + x, second + x, weight + x, out + std::size_t(x) * 4);
    if (x >= n) return;
    // The last columns, padded with copies of the last one.
    HWY_ALIGN std::int32_t a[HWY_MAX_BYTES / 4], b[HWY_MAX_BYTES / 4];
    HWY_ALIGN std::uint32_t w[HWY_MAX_BYTES / 4];
    HWY_ALIGN std::uint16_t o[HWY_MAX_BYTES];
    for (std::size_t i = 0; i < lanes; ++i) {
        const int k = std::min(x + int(i), n - 1);
        a[i] = first[k];
        b[i] = second[k];
        w[i] = weight[k];
    }
    mix(a, b, w, o);
    std::memcpy(out + std::size_t(x) * 4, o, std::size_t(n - x) * 4 * sizeof(std::uint16_t));
}
#endif

void AddMixedRows(std::uint32_t* sums, const std::uint16_t* a, const std::uint16_t* b, std::uint32_t wa,
                  std::uint32_t wb, int count) {
    const hn::ScalableTag<std::uint32_t> du;
    const hn::Rebind<std::uint16_t, decltype(du)> d16;
    const std::size_t lanes = hn::Lanes(du);
    const auto va = hn::Set(du, wa), vb = hn::Set(du, wb);
    int k = 0;
    for (; k + int(lanes) <= count; k += int(lanes)) {
        const auto x = hn::PromoteTo(du, hn::LoadU(d16, a + k));
        const auto y = hn::PromoteTo(du, hn::LoadU(d16, b + k));
        hn::StoreU(hn::Add(hn::LoadU(du, sums + k), hn::Add(hn::Mul(x, va), hn::Mul(y, vb))), du, sums + k);
    }
    for (; k < count; ++k) sums[k] += a[k] * wa + b[k] * wb;
}

void WeighTexelPairs(const std::uint8_t* source, const std::int32_t* first, const std::int32_t* second,
                     const float* w0, const float* w1, int n, float* out, bool add) {
    const hn::ScalableTag<float> df;
    const hn::RebindToSigned<decltype(df)> di;
    const hn::RebindToUnsigned<decltype(df)> du;
    const std::size_t lanes = hn::Lanes(df);
    const auto* texels = reinterpret_cast<const std::uint32_t*>(source);
    const auto byte = hn::Set(du, 0xFFu);
    auto body = [&](const std::int32_t* a, const std::int32_t* b, const float* wa, const float* wb, float* o) {
        const auto t0 = hn::GatherOffset(du, texels, hn::LoadU(di, a));
        const auto t1 = hn::GatherOffset(du, texels, hn::LoadU(di, b));
        const auto u = hn::LoadU(df, wa), v = hn::LoadU(df, wb);
        // B, G, R, A in the texel's bytes; R, G, B, A out.
        hn::Vec<decltype(df)> c[4];
        const int shift[4] = {16, 8, 0, 24};
        for (int k = 0; k < 4; ++k) {
            const auto x0 = hn::ConvertTo(df, hn::BitCast(di, hn::And(hn::ShiftRightSame(t0, shift[k]), byte)));
            const auto x1 = hn::ConvertTo(df, hn::BitCast(di, hn::And(hn::ShiftRightSame(t1, shift[k]), byte)));
            c[k] = hn::MulAdd(u, x0, hn::Mul(v, x1));
        }
        if (add) {
            hn::Vec<decltype(df)> s[4];
            hn::LoadInterleaved4(df, o, s[0], s[1], s[2], s[3]);
            for (int k = 0; k < 4; ++k) c[k] = hn::Add(s[k], c[k]);
        }
        hn::StoreInterleaved4(c[0], c[1], c[2], c[3], df, o);
    };
    int x = 0;
    for (; x + int(lanes) <= n; x += int(lanes)) body(first + x, second + x, w0 + x, w1 + x, out + std::size_t(x) * 4);
    if (x >= n) return;
    // The last columns, padded with copies of the last one.
    HWY_ALIGN std::int32_t a[HWY_MAX_BYTES / 4], b[HWY_MAX_BYTES / 4];
    HWY_ALIGN float wa[HWY_MAX_BYTES / 4], wb[HWY_MAX_BYTES / 4];
    HWY_ALIGN float o[HWY_MAX_BYTES] = {};
    for (std::size_t i = 0; i < lanes; ++i) {
        const int k = std::min(x + int(i), n - 1);
        a[i] = first[k];
        b[i] = second[k];
        wa[i] = w0[k];
        wb[i] = w1[k];
    }
    const std::size_t values = std::size_t(n - x) * 4;
    std::memcpy(o, out + std::size_t(x) * 4, values * sizeof(float));
    body(a, b, wa, wb, o);
    std::memcpy(out + std::size_t(x) * 4, o, values * sizeof(float));
}

void MixRowsToBytes(const std::uint16_t* a, const std::uint16_t* b, std::uint32_t wa, std::uint32_t wb, int count,
                    std::uint8_t* out) {
    const hn::ScalableTag<std::int32_t> di;
    const hn::Rebind<std::uint16_t, decltype(di)> d16;
    const hn::Rebind<std::uint8_t, decltype(di)> d8;
    const std::size_t lanes = hn::Lanes(di);
    const auto va = hn::Set(di, std::int32_t(wa)), vb = hn::Set(di, std::int32_t(wb)), half = hn::Set(di, 32768);
    int k = 0;
    for (; k + int(lanes) <= count; k += int(lanes)) {
        const auto x = hn::PromoteTo(di, hn::LoadU(d16, a + k));
        const auto y = hn::PromoteTo(di, hn::LoadU(d16, b + k));
        const auto sum = hn::Add(hn::Add(hn::Mul(x, va), hn::Mul(y, vb)), half);
        hn::StoreU(hn::DemoteTo(d8, hn::ShiftRight<16>(sum)), d8, out + k);
    }
    for (; k < count; ++k) out[k] = std::uint8_t((a[k] * wa + b[k] * wb + 32768u) >> 16);
}

// The distance from pixel centres `px` (one row at height `py`) to a rounded box's outline,
// negative inside, as the shader's helper works it out.
template <class DF>
hn::Vec<DF> RoundedBoxDistance(DF df, hn::Vec<DF> px, float py, float ox, float oy, float w, float h, float radius) {
    const float hw = w * 0.5f, hh = h * 0.5f;
    const float r = std::clamp(radius, 0.0f, std::min(hw, hh));
    const float qy = std::abs(py - (oy + hh)) - hh + r;
    const float my = std::max(qy, 0.0f);
    const auto zero = hn::Zero(df), vr = hn::Set(df, r);
    const auto qx = hn::Add(hn::Sub(hn::Abs(hn::Sub(px, hn::Set(df, ox + hw))), hn::Set(df, hw)), vr);
    const auto mx = hn::Max(qx, zero);
    const auto length = hn::Sqrt(hn::MulAdd(mx, mx, hn::Set(df, my * my)));
    return hn::Sub(hn::Add(length, hn::Min(hn::Max(qx, hn::Set(df, qy)), zero)), vr);
}

void AddOutlinedMoment(std::uint32_t* sums, const std::uint16_t* a, const std::uint16_t* b, std::uint32_t wa,
                       std::uint32_t wb, int x, int n, float py, const FrameOutline& f) {
    if (n <= 0) return;
    const hn::ScalableTag<float> df;
    const hn::RebindToSigned<decltype(df)> di;
    const hn::RebindToUnsigned<decltype(df)> du;
    const hn::Rebind<std::uint16_t, decltype(df)> d16;
    const std::size_t lanes = hn::Lanes(df);
    const auto zero = hn::Zero(df), one = hn::Set(df, 1.0f), half = hn::Set(df, 0.5f);
    const auto unit = hn::Set(df, 1.0f / 65536.0f), full = hn::Set(df, 65536.0f);
    const auto va = hn::Set(di, std::int32_t(wa)), vb = hn::Set(di, std::int32_t(wb));
    auto coverage = [&](hn::Vec<decltype(df)> d) { return hn::Min(hn::Max(hn::Sub(half, d), zero), one); };
    auto body = [&](int at, const std::uint16_t* pa, const std::uint16_t* pb, std::uint32_t* sum) {
        const auto px = hn::Add(hn::Set(df, float(at)), hn::Iota(df, 0.5f));
        const auto cover = coverage(RoundedBoxDistance(df, px, py, f.ox, f.oy, f.w, f.h, f.radius));
        const auto inside = f.inset ? coverage(RoundedBoxDistance(df, px, py, f.ix, f.iy, f.iw, f.ih, f.innerRadius)) : one;
        hn::Vec<decltype(d16)> a16[4], b16[4];
        hn::LoadInterleaved4(d16, pa, a16[0], a16[1], a16[2], a16[3]);
        hn::LoadInterleaved4(d16, pb, b16[0], b16[1], b16[2], b16[3]);
        hn::Vec<decltype(du)> s[4];
        hn::LoadInterleaved4(du, sum, s[0], s[1], s[2], s[3]);
        for (int c = 0; c < 4; ++c) {
            const auto mixed = hn::Add(hn::Mul(hn::PromoteTo(di, a16[c]), va), hn::Mul(hn::PromoteTo(di, b16[c]), vb));
            auto colour = hn::Mul(hn::ConvertTo(df, mixed), unit);
            if (f.inset) {
                const auto border = hn::Set(df, f.insetColour[c]);
                colour = hn::MulAdd(hn::Sub(colour, border), inside, border);
            }
            const auto add = hn::ConvertTo(di, hn::MulAdd(hn::Mul(colour, cover), full, half));
            s[c] = hn::Add(s[c], hn::BitCast(du, add));
        }
        hn::StoreInterleaved4(s[0], s[1], s[2], s[3], du, sum);
    };
    int k = 0;
    for (; k + int(lanes) <= n; k += int(lanes)) {
        body(x + k, a + std::size_t(k) * 4, b + std::size_t(k) * 4, sums + std::size_t(k) * 4);
    }
    if (k >= n) return;
    // The last pixels, in copies padded with zeros (their sums are dropped).
    HWY_ALIGN std::uint16_t pa[HWY_MAX_BYTES] = {}, pb[HWY_MAX_BYTES] = {};
    HWY_ALIGN std::uint32_t sum[HWY_MAX_BYTES] = {};
    const std::size_t values = std::size_t(n - k) * 4;
    std::memcpy(pa, a + std::size_t(k) * 4, values * sizeof(std::uint16_t));
    std::memcpy(pb, b + std::size_t(k) * 4, values * sizeof(std::uint16_t));
    std::memcpy(sum, sums + std::size_t(k) * 4, values * sizeof(std::uint32_t));
    body(x + k, pa, pb, sum);
    std::memcpy(sums + std::size_t(k) * 4, sum, values * sizeof(std::uint32_t));
}

void FloatsToBytes(const float* values, int n, std::uint8_t* out) {
    const hn::ScalableTag<float> df;
    const hn::RebindToSigned<decltype(df)> di;
    const hn::Rebind<std::uint8_t, decltype(df)> d8;
    const std::size_t lanes = hn::Lanes(df);
    const auto zero = hn::Zero(df), top = hn::Set(df, 255.0f), half = hn::Set(df, 0.5f);
    int i = 0;
    for (; i + int(lanes) <= n; i += int(lanes)) {
        const auto v = hn::Add(hn::Min(hn::Max(hn::LoadU(df, values + i), zero), top), half);
        hn::StoreU(hn::DemoteTo(d8, hn::ConvertTo(di, v)), d8, out + i);
    }
    for (; i < n; ++i) out[i] = std::uint8_t(std::clamp(values[i], 0.0f, 255.0f) + 0.5f);
}

void ScaleSumsToRgba(const std::uint32_t* sums, int n, float scale, std::uint8_t* out) {
    const hn::ScalableTag<float> df;
    const hn::RebindToSigned<decltype(df)> di;
    const hn::RebindToUnsigned<decltype(df)> du;
    const std::size_t lanes = hn::Lanes(df);
    const auto factor = hn::Set(df, scale), zero = hn::Zero(df), top = hn::Set(df, 255.0f), half = hn::Set(df, 0.5f);
    auto toBytes = [&](hn::Vec<decltype(du)> v) {
        const auto f = hn::Mul(hn::ConvertTo(df, hn::BitCast(di, v)), factor);
        return hn::BitCast(du, hn::ConvertTo(di, hn::Add(hn::Min(hn::Max(f, zero), top), half)));
    };
    int x = 0;
    for (; x + int(lanes) <= n; x += int(lanes)) {
        hn::Vec<decltype(du)> b, g, r, a;
        hn::LoadInterleaved4(du, sums + std::size_t(x) * 4, b, g, r, a);
        const auto rgba = hn::Or(hn::Or(toBytes(r), hn::ShiftLeft<8>(toBytes(g))),
                                 hn::Or(hn::ShiftLeft<16>(toBytes(b)), hn::ShiftLeft<24>(toBytes(a))));
        hn::StoreU(rgba, du, reinterpret_cast<std::uint32_t*>(out) + x);
    }
    for (; x < n; ++x) {
        const std::uint32_t* p = sums + std::size_t(x) * 4;
        std::uint8_t* o = out + std::size_t(x) * 4;
        const int order[4] = {2, 1, 0, 3};
        for (int c = 0; c < 4; ++c) o[c] = std::uint8_t(std::clamp(float(p[order[c]]) * scale, 0.0f, 255.0f) + 0.5f);
    }
}

void PictureEdgeOver(const std::uint8_t* picture, std::uint8_t* out, int x, int n, float py, const FrameOutline& f,
                     float opacity) {
    if (n <= 0) return;
    const hn::ScalableTag<float> df;
    const hn::RebindToUnsigned<decltype(df)> du;
    using VF = hn::Vec<decltype(df)>;
    using VU = hn::Vec<decltype(du)>;
    const std::size_t lanes = hn::Lanes(df);
    const VF zero = hn::Zero(df), one = hn::Set(df, 1.0f), half = hn::Set(df, 0.5f), top = hn::Set(df, 255.0f);
    const VF alpha = hn::Set(df, opacity);
    // As roundedBoxDistance works it out, step for step (the squares added, not fused).
    auto distance = [&](VF px, float ox, float oy, float w, float h, float radius) {
        const float hw = w * 0.5f, hh = h * 0.5f;
        const float r = std::clamp(radius, 0.0f, std::min(hw, hh));
        const float qy = std::abs(py - (oy + hh)) - hh + r;
        const float my = std::max(qy, 0.0f);
        const VF vr = hn::Set(df, r);
        const VF qx = hn::Add(hn::Sub(hn::Abs(hn::Sub(px, hn::Set(df, ox + hw))), hn::Set(df, hw)), vr);
        const VF mx = hn::Max(qx, zero);
        const VF length = hn::Sqrt(hn::Add(hn::Mul(mx, mx), hn::Set(df, my * my)));
        return hn::Sub(hn::Add(length, hn::Min(hn::Max(qx, hn::Set(df, qy)), zero)), vr);
    };
    auto coverage = [&](VF d) { return hn::Min(hn::Max(hn::Sub(half, d), zero), one); };
    auto byteAt = [&](VU p, int shift) { return ByteAt(du, p, shift); };
    // The inset colour in the rows' order, R, G, B, A.
    const VF border[4] = {hn::Set(df, f.insetColour[2]), hn::Set(df, f.insetColour[1]), hn::Set(df, f.insetColour[0]),
                          hn::Set(df, f.insetColour[3])};
    auto body = [&](int at, const std::uint32_t* from, std::uint32_t* to) {
        const VF px = hn::Add(hn::Set(df, float(at)), hn::Iota(df, 0.5f));
        const VF outer = distance(px, f.ox, f.oy, f.w, f.h, f.radius);
        const VF inside = f.inset ? coverage(distance(px, f.ix, f.iy, f.iw, f.ih, f.innerRadius)) : one;
        const VF cover = hn::Mul(coverage(outer), alpha);
        const VU p = hn::LoadU(du, from), q = hn::LoadU(du, to);
        VF colour[4];
        for (int c = 0; c < 4; ++c) {
            colour[c] = byteAt(p, 8 * c);
            if (f.inset) colour[c] = hn::Add(border[c], hn::Mul(hn::Sub(colour[c], border[c]), inside));
            colour[c] = hn::Mul(colour[c], cover);
        }
        const VF keep = hn::Sub(one, hn::Div(colour[3], top));
        VU result = hn::Zero(du);
        for (int c = 0; c < 4; ++c) result = hn::Or(result, OverByte(du, colour[c], q, 8 * c, keep));
        // More than half a pixel outside the outline: left as it is.
        hn::StoreU(hn::IfThenElse(hn::RebindMask(du, hn::Gt(outer, half)), q, result), du, to);
    };
    const auto* source = reinterpret_cast<const std::uint32_t*>(picture);
    auto* pixels = reinterpret_cast<std::uint32_t*>(out);
    int k = 0;
    for (; k + int(lanes) <= n; k += int(lanes)) body(x + k, source + k, pixels + k);
    if (k >= n) return;
    // The last pixels, in copies padded with the last one.
    HWY_ALIGN std::uint32_t from[HWY_MAX_BYTES / 4], to[HWY_MAX_BYTES / 4];
    for (std::size_t i = 0; i < lanes; ++i) {
        from[i] = source[std::min(k + int(i), n - 1)];
        to[i] = pixels[std::min(k + int(i), n - 1)];
    }
    body(x + k, from, to);
    std::memcpy(pixels + k, to, std::size_t(n - k) * 4);
}

void SumsOverRgba(const std::uint32_t* sums, int n, float scale, std::uint8_t* out) {
    const hn::ScalableTag<float> df;
    const hn::RebindToSigned<decltype(df)> di;
    const hn::RebindToUnsigned<decltype(df)> du;
    using VF = hn::Vec<decltype(df)>;
    using VU = hn::Vec<decltype(du)>;
    const std::size_t lanes = hn::Lanes(df);
    const VF factor = hn::Set(df, scale), one = hn::Set(df, 1.0f), top = hn::Set(df, 255.0f);
    auto scaled = [&](VU v) { return hn::Mul(hn::ConvertTo(df, hn::BitCast(di, v)), factor); };
    auto* pixels = reinterpret_cast<std::uint32_t*>(out);
    int x = 0;
    for (; x + int(lanes) <= n; x += int(lanes)) {
        VU b, g, r, a;
        hn::LoadInterleaved4(du, sums + std::size_t(x) * 4, b, g, r, a);
        const VF alpha = scaled(a);
        const VF keep = hn::Sub(one, hn::Div(alpha, top));
        const VU p = hn::LoadU(du, pixels + x);
        const VU rgba = hn::Or(hn::Or(OverByte(du, scaled(r), p, 0, keep), OverByte(du, scaled(g), p, 8, keep)),
                               hn::Or(OverByte(du, scaled(b), p, 16, keep), OverByte(du, alpha, p, 24, keep)));
        hn::StoreU(rgba, du, pixels + x);
    }
    for (; x < n; ++x) {
        const std::uint32_t* s = sums + std::size_t(x) * 4;
        std::uint8_t* o = out + std::size_t(x) * 4;
        const float colour[4] = {float(s[2]) * scale, float(s[1]) * scale, float(s[0]) * scale, float(s[3]) * scale};
        const float keep = 1.0f - colour[3] / 255.0f;
        for (int c = 0; c < 4; ++c) o[c] = std::uint8_t(std::clamp(colour[c] + float(o[c]) * keep, 0.0f, 255.0f) + 0.5f);
    }
}

}  // namespace qm::kernels::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace qm::kernels {

HWY_EXPORT(ShadowOver);
HWY_EXPORT(ShadowStrengths);
HWY_EXPORT(ShadowOverWith);
HWY_EXPORT(MixTexelPairs);
HWY_EXPORT(AddMixedRows);
HWY_EXPORT(MixRowsToBytes);
HWY_EXPORT(WeighTexelPairs);
HWY_EXPORT(FloatsToBytes);
HWY_EXPORT(ScaleSumsToRgba);
HWY_EXPORT(SumsOverRgba);
HWY_EXPORT(PictureEdgeOver);
HWY_EXPORT(AddOutlinedMoment);

void shadowOver(std::uint8_t* rgba, int x0, int x1, float py, const SoftShadow& shadow) {
    HWY_DYNAMIC_DISPATCH(ShadowOver)(rgba, x0, x1, py, shadow);
}

void shadowStrengths(float* strengths, int x0, int x1, float py, const SoftShadow& shadow) {
    HWY_DYNAMIC_DISPATCH(ShadowStrengths)(strengths, x0, x1, py, shadow);
}

void shadowOver(std::uint8_t* rgba, int x0, int x1, const float* strengths, const SoftShadow& shadow) {
    HWY_DYNAMIC_DISPATCH(ShadowOverWith)(rgba, x0, x1, strengths, shadow);
}

void mixTexelPairs(const std::uint8_t* source, const std::int32_t* first, const std::int32_t* second,
                   const std::uint32_t* weight, int n, std::uint16_t* out, Channels order) {
    HWY_DYNAMIC_DISPATCH(MixTexelPairs)(source, first, second, weight, n, out, order);
}

void mixRowsToBytes(const std::uint16_t* a, const std::uint16_t* b, std::uint32_t wa, std::uint32_t wb, int count,
                    std::uint8_t* out) {
    HWY_DYNAMIC_DISPATCH(MixRowsToBytes)(a, b, wa, wb, count, out);
}

void addMixedRows(std::uint32_t* sums, const std::uint16_t* a, const std::uint16_t* b, std::uint32_t wa,
                  std::uint32_t wb, int count) {
    HWY_DYNAMIC_DISPATCH(AddMixedRows)(sums, a, b, wa, wb, count);
}

void floatsToBytes(const float* values, int n, std::uint8_t* out) {
    HWY_DYNAMIC_DISPATCH(FloatsToBytes)(values, n, out);
}

void scaleSumsToRgba(const std::uint32_t* sums, int n, float scale, std::uint8_t* out) {
    HWY_DYNAMIC_DISPATCH(ScaleSumsToRgba)(sums, n, scale, out);
}

void sumsOverRgba(const std::uint32_t* sums, int n, float scale, std::uint8_t* out) {
    HWY_DYNAMIC_DISPATCH(SumsOverRgba)(sums, n, scale, out);
}

void pictureEdgeOver(const std::uint8_t* picture, std::uint8_t* out, int x, int n, float py, const FrameOutline& frame,
                     float opacity) {
    HWY_DYNAMIC_DISPATCH(PictureEdgeOver)(picture, out, x, n, py, frame, opacity);
}

void addOutlinedMoment(std::uint32_t* sums, const std::uint16_t* a, const std::uint16_t* b, std::uint32_t wa,
                       std::uint32_t wb, int x, int n, float py, const FrameOutline& frame) {
    HWY_DYNAMIC_DISPATCH(AddOutlinedMoment)(sums, a, b, wa, wb, x, n, py, frame);
}

void weighTexelPairs(const std::uint8_t* source, const std::int32_t* first, const std::int32_t* second,
                     const float* w0, const float* w1, int n, float* out, bool add) {
    HWY_DYNAMIC_DISPATCH(WeighTexelPairs)(source, first, second, w0, w1, n, out, add);
}

}  // namespace qm::kernels
#endif
