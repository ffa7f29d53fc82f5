// The CPU's kernels of the layers over the recording: the camera bubble and the cursor.
#include "render/cpu_kernels.hpp"

#include <algorithm>
#include <cstring>

// Compiled once per instruction set; HWY_DYNAMIC_DISPATCH picks the best the processor has.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "render/cpu_overlay_kernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "render/cpu_pixel_bytes-inl.hpp"

HWY_BEFORE_NAMESPACE();
namespace qm::kernels::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// std::min, std::max and std::clamp as they choose, to the sign of a zero.
template <class V>
V StdMin(V a, V b) {
    return hn::IfThenElse(hn::Lt(b, a), b, a);
}
template <class V>
V StdMax(V a, V b) {
    return hn::IfThenElse(hn::Lt(a, b), b, a);
}
template <class V>
V StdClamp(V v, V lo, V hi) {
    return hn::IfThenElse(hn::Lt(v, lo), lo, hn::IfThenElse(hn::Lt(hi, v), hi, v));
}

void BubbleColours(const float* centre, const float* around, int x, int n, float py, const BubbleLook& b,
                   float* values) {
    if (n <= 0) return;
    const hn::ScalableTag<float> df;
    const hn::RebindToSigned<decltype(df)> di;
    using VF = hn::Vec<decltype(df)>;
    const std::size_t lanes = hn::Lanes(df);
    const VF zero = hn::Zero(df), one = hn::Set(df, 1.0f), half = hn::Set(df, 0.5f), top = hn::Set(df, 255.0f);
    // The rounded box, as roundedBoxDistance works it out, step for step.
    const float hw = b.w * 0.5f, hh = b.h * 0.5f;
    const float r = std::clamp(b.radius, 0.0f, std::min(hw, hh));
    const float qyScalar = std::abs(py - (b.oy + hh)) - hh + r;
    const float myScalar = std::max(qyScalar, 0.0f);
    const VF boxCentre = hn::Set(df, b.ox + hw), halfWidth = hn::Set(df, hw), radius = hn::Set(df, r);
    const VF qy = hn::Set(df, qyScalar), my2 = hn::Set(df, myScalar * myScalar);
    const VF unit = hn::Set(df, 1.0f / 255.0f), quarter = hn::Set(df, 0.25f / 255.0f);
    const VF sharpen = hn::Set(df, b.sharpen), strength = hn::Set(df, b.strength), opacity = hn::Set(df, b.opacity);
    const bool graded = b.strength > 0.0f;
    // The grade's constants.
    const VF luma[3] = {hn::Set(df, 0.2126f), hn::Set(df, 0.7152f), hn::Set(df, 0.0722f)};
    const VF saturation = hn::Set(df, b.grade[0]), contrast = hn::Set(df, b.grade[2]), tones = hn::Set(df, b.grade[3]);
    const VF warmth[3] = {hn::Set(df, b.grade[1]), hn::Set(df, 0.25f * b.grade[1]), hn::Set(df, -b.grade[1])};
    constexpr float cool[3] = {-0.03f, 0.02f, 0.05f}, warm[3] = {0.05f, 0.01f, -0.04f};
    VF coolTone[3], toWarm[3];
    for (int c = 0; c < 3; ++c) {
        coolTone[c] = hn::Set(df, cool[c]);
        toWarm[c] = hn::Set(df, warm[c] - cool[c]);
    }
    const VF low = hn::Set(df, 0.2f), span = hn::Set(df, 0.6f), three = hn::Set(df, 3.0f), two = hn::Set(df, 2.0f),
             lift = hn::Set(df, 0.02f);
    auto lumaOf = [&](const VF (&rgb)[3]) {
        return hn::Add(hn::Add(hn::Mul(rgb[0], luma[0]), hn::Mul(rgb[1], luma[1])), hn::Mul(rgb[2], luma[2]));
    };
    auto grade = [&](VF (&rgb)[3]) {
        const VF l = lumaOf(rgb);
        for (int c = 0; c < 3; ++c) {
            rgb[c] = hn::Add(hn::Add(l, hn::Mul(hn::Sub(rgb[c], l), saturation)), warmth[c]);
            rgb[c] = hn::Add(hn::Mul(hn::Sub(rgb[c], half), contrast), half);
        }
        const VF tone = StdClamp(lumaOf(rgb), zero, one);
        const VF t = StdClamp(hn::Div(hn::Sub(tone, low), span), zero, one);
        const VF s = hn::Mul(hn::Mul(t, t), hn::Sub(three, hn::Mul(two, t)));
        for (int c = 0; c < 3; ++c) {
            const VF split = hn::Add(coolTone[c], hn::Mul(toWarm[c], s));
            rgb[c] = StdClamp(hn::Add(rgb[c], hn::Mul(hn::Add(split, lift), tones)), zero, one);
        }
    };
    auto body = [&](int at, const float* in, const float* sums, float* out) {
        const VF px = hn::Add(hn::ConvertTo(df, hn::Iota(di, at)), half);
        const VF qx = hn::Add(hn::Sub(hn::Abs(hn::Sub(px, boxCentre)), halfWidth), radius);
        const VF mx = StdMax(qx, zero);
        const VF length = hn::Sqrt(hn::Add(hn::Mul(mx, mx), my2));
        const VF d = hn::Sub(hn::Add(length, StdMin(StdMax(qx, qy), zero)), radius);
        const VF shape = StdClamp(hn::Sub(half, d), zero, one);
        VF c[4];
        hn::LoadInterleaved4(df, in, c[0], c[1], c[2], c[3]);
        for (VF& v : c) v = hn::Mul(v, unit);
        if (sums) {
            VF m[4];
            hn::LoadInterleaved4(df, sums, m[0], m[1], m[2], m[3]);
            const VF alpha = c[3];
            for (int k = 0; k < 4; ++k) {
                const VF mean = hn::Mul(m[k], quarter);
                c[k] = StdClamp(hn::Add(c[k], hn::Mul(hn::Sub(c[k], mean), sharpen)), zero, alpha);
            }
        }
        const auto covered = hn::Gt(c[3], zero);
        VF rgb[3];
        for (int k = 0; k < 3; ++k) rgb[k] = hn::IfThenElseZero(covered, hn::Div(c[k], c[3]));
        if (graded) {
            VF g[3] = {rgb[0], rgb[1], rgb[2]};
            grade(g);
            for (int k = 0; k < 3; ++k) rgb[k] = hn::Add(rgb[k], hn::Mul(hn::Sub(g[k], rgb[k]), strength));
        }
        const VF alpha = hn::Mul(hn::Mul(c[3], shape), opacity);
        const auto drawn = hn::And(hn::Gt(shape, zero), hn::Gt(alpha, zero));
        VF v[4];
        for (int k = 0; k < 3; ++k) v[k] = hn::IfThenElseZero(drawn, hn::Mul(hn::Mul(rgb[k], alpha), top));
        v[3] = hn::IfThenElseZero(drawn, alpha);
        hn::StoreInterleaved4(v[0], v[1], v[2], v[3], df, out);
    };
    int k = 0;
    for (; k + int(lanes) <= n; k += int(lanes)) {
        const std::size_t at = std::size_t(k) * 4;
        body(x + k, centre + at, around ? around + at : nullptr, values + at);
    }
    if (k >= n) return;
    // The last pixels, in copies padded with zeros (their colours are dropped).
    HWY_ALIGN float in[HWY_MAX_BYTES] = {}, sums[HWY_MAX_BYTES] = {}, out[HWY_MAX_BYTES];
    const std::size_t count = std::size_t(n - k) * 4;
    std::memcpy(in, centre + std::size_t(k) * 4, count * sizeof(float));
    if (around) std::memcpy(sums, around + std::size_t(k) * 4, count * sizeof(float));
    body(x + k, in, around ? sums : nullptr, out);
    std::memcpy(values + std::size_t(k) * 4, out, count * sizeof(float));
}

void BubbleOver(const float* values, int n, std::uint8_t* out) {
    const hn::ScalableTag<float> df;
    const hn::RebindToUnsigned<decltype(df)> du;
    using VF = hn::Vec<decltype(df)>;
    using VU = hn::Vec<decltype(du)>;
    const std::size_t lanes = hn::Lanes(df);
    const VF one = hn::Set(df, 1.0f), top = hn::Set(df, 255.0f);
    auto body = [&](const float* v, std::uint32_t* pixels) {
        VF colour[4];
        hn::LoadInterleaved4(df, v, colour[0], colour[1], colour[2], colour[3]);
        const VF keep = hn::Sub(one, colour[3]);
        colour[3] = hn::Mul(colour[3], top);
        const VU p = hn::LoadU(du, pixels);
        VU result = hn::Zero(du);
        for (int c = 0; c < 4; ++c) result = hn::Or(result, OverByte(du, colour[c], p, 8 * c, keep));
        hn::StoreU(result, du, pixels);
    };
    auto* pixels = reinterpret_cast<std::uint32_t*>(out);
    int x = 0;
    for (; x + int(lanes) <= n; x += int(lanes)) body(values + std::size_t(x) * 4, pixels + x);
    if (x >= n) return;
    // The last pixels, in copies padded with zeros.
    HWY_ALIGN float v[HWY_MAX_BYTES] = {};
    HWY_ALIGN std::uint32_t p[HWY_MAX_BYTES / 4] = {};
    std::memcpy(v, values + std::size_t(x) * 4, std::size_t(n - x) * 4 * sizeof(float));
    std::memcpy(p, pixels + x, std::size_t(n - x) * 4);
    body(v, p);
    std::memcpy(pixels + x, p, std::size_t(n - x) * 4);
}

void SumCursorSamples(float* blue, float* green, float* red, float* alpha, int x0, int n, float py,
                      const CursorSamples& c) {
    const hn::ScalableTag<float> df;
    const hn::RebindToSigned<decltype(df)> di;
    const hn::RebindToUnsigned<decltype(df)> du;
    using VF = hn::Vec<decltype(df)>;
    const std::size_t lanes = hn::Lanes(df);
    const VF zero = hn::Zero(df), one = hn::Set(df, 1.0f), half = hn::Set(df, 0.5f);
    // A linear, clamped lookup on one level at (lx, ly), added into the four sums times `weight`.
    auto lookUp = [&](const SpriteLevel& level, VF lx, VF ly, VF weight, VF (&sum)[4]) {
        const float w = float(level.width), h = float(level.height);
        const VF tx = hn::Clamp(hn::MulSub(lx, hn::Set(df, w), half), hn::Set(df, -1.0f), hn::Set(df, w));
        const VF ty = hn::Clamp(hn::MulSub(ly, hn::Set(df, h), half), hn::Set(df, -1.0f), hn::Set(df, h));
        const VF flx = hn::Floor(tx), fly = hn::Floor(ty);
        const VF fx = hn::Sub(tx, flx), fy = hn::Sub(ty, fly);
        const auto ix = hn::ConvertTo(di, flx), iy = hn::ConvertTo(di, fly);
        const auto lastX = hn::Set(di, level.width - 1), lastY = hn::Set(di, level.height - 1);
        const auto zeroI = hn::Zero(di), oneI = hn::Set(di, 1);
        const auto x0i = hn::Mul(hn::Clamp(ix, zeroI, lastX), hn::Set(di, 4));
        const auto x1i = hn::Mul(hn::Clamp(hn::Add(ix, oneI), zeroI, lastX), hn::Set(di, 4));
        const auto stride = hn::Set(di, std::int32_t(level.stride));
        const auto y0i = hn::Mul(hn::Clamp(iy, zeroI, lastY), stride);
        const auto y1i = hn::Mul(hn::Clamp(hn::Add(iy, oneI), zeroI, lastY), stride);
        const auto* texels = reinterpret_cast<const std::uint32_t*>(level.bits);
        auto gather = [&](auto offsets) { return hn::GatherOffset(du, texels, offsets); };
        const auto t00 = gather(hn::Add(y0i, x0i)), t01 = gather(hn::Add(y0i, x1i));
        const auto t10 = gather(hn::Add(y1i, x0i)), t11 = gather(hn::Add(y1i, x1i));
        const VF w00 = hn::Mul(hn::Mul(hn::Sub(one, fx), hn::Sub(one, fy)), weight);
        const VF w01 = hn::Mul(hn::Mul(fx, hn::Sub(one, fy)), weight);
        const VF w10 = hn::Mul(hn::Mul(hn::Sub(one, fx), fy), weight);
        const VF w11 = hn::Mul(hn::Mul(fx, fy), weight);
        auto channel = [&](auto t, int shift) { return ByteAt(du, t, shift); };
        for (int k = 0; k < 4; ++k) {
            VF s = sum[k];
            s = hn::MulAdd(channel(t00, 8 * k), w00, s);
            s = hn::MulAdd(channel(t01, 8 * k), w01, s);
            s = hn::MulAdd(channel(t10, 8 * k), w10, s);
            s = hn::MulAdd(channel(t11, 8 * k), w11, s);
            sum[k] = s;
        }
    };
    const VF cosine = hn::Set(df, c.cosine), sine = hn::Set(df, c.sine);
    const VF firstWeight = hn::Set(df, 1.0f - c.secondWeight), secondWeight = hn::Set(df, c.secondWeight);
    const bool mixes = c.secondWeight > 0.0f;
    for (int i = 0; i < n; i += int(lanes)) {
        const VF px = hn::Iota(df, float(x0 + i) + 0.5f);
        VF sum[4] = {zero, zero, zero, zero};
        for (int k = 0; k < c.count; ++k) {
            const VF rx = hn::Sub(px, hn::Set(df, c.offsetX[k] + c.pivotX));
            const float ry = py - c.offsetY[k] - c.pivotY;
            // Turned back about the pivot, then placed on the upright sprite.
            const VF ux = hn::MulAdd(cosine, rx, hn::Set(df, c.pivotX + c.sine * ry - c.originX));
            const VF uy = hn::NegMulAdd(sine, rx, hn::Set(df, c.pivotY + c.cosine * ry - c.originY));
            const VF lx = hn::Mul(ux, hn::Set(df, c.invSizeX)), ly = hn::Mul(uy, hn::Set(df, c.invSizeY));
            const auto inside = hn::And(hn::And(hn::Ge(lx, zero), hn::Le(lx, one)), hn::And(hn::Ge(ly, zero), hn::Le(ly, one)));
            if (hn::AllFalse(df, inside)) continue;
            const VF weight = hn::IfThenElseZero(inside, one);
            lookUp(c.first, lx, ly, mixes ? hn::Mul(weight, firstWeight) : weight, sum);
            if (mixes) lookUp(c.second, lx, ly, hn::Mul(weight, secondWeight), sum);
        }
        hn::StoreU(sum[0], df, blue + i);
        hn::StoreU(sum[1], df, green + i);
        hn::StoreU(sum[2], df, red + i);
        hn::StoreU(sum[3], df, alpha + i);
    }
}

}  // namespace qm::kernels::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace qm::kernels {

HWY_EXPORT(SumCursorSamples);
HWY_EXPORT(BubbleColours);
HWY_EXPORT(BubbleOver);

void sumCursorSamples(float* blue, float* green, float* red, float* alpha, int x0, int n, float py,
                      const CursorSamples& samples) {
    HWY_DYNAMIC_DISPATCH(SumCursorSamples)(blue, green, red, alpha, x0, n, py, samples);
}

void bubbleColours(const float* centre, const float* around, int x, int n, float py, const BubbleLook& look,
                   float* values) {
    HWY_DYNAMIC_DISPATCH(BubbleColours)(centre, around, x, n, py, look, values);
}

void bubbleOver(const float* values, int n, std::uint8_t* out) {
    HWY_DYNAMIC_DISPATCH(BubbleOver)(values, n, out);
}

}  // namespace qm::kernels
#endif
