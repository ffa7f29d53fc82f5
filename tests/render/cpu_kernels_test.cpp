#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <hwy/highway.h>
#include <hwy/targets.h>

#include "render/cpu_kernels.hpp"

namespace qm {
namespace {

// Runs `body` once with each instruction set the kernels were compiled for that this processor
// has, so a path only the best one would take is not the only one tested.
template <class Body>
void onEveryInstructionSet(const Body& body) {
    for (const std::int64_t target : hwy::SupportedAndGeneratedTargets()) {
        hwy::SetSupportedTargetsForTest(target);
        SCOPED_TRACE(hwy::TargetName(target));
        body();
    }
    hwy::SetSupportedTargetsForTest(0);
}

// The texel pairs of a row mixed as the definition says, one column at a time.
std::vector<std::uint16_t> mixedByHand(const std::vector<std::uint8_t>& row, const std::vector<std::int32_t>& first,
                                       const std::vector<std::int32_t>& second, const std::vector<std::uint32_t>& weight,
                                       kernels::Channels order) {
    std::vector<std::uint16_t> out(first.size() * 4);
    const int channel[4] = {0, 1, 2, 3};
    const int swapped[4] = {2, 1, 0, 3};
    const int* from = order == kernels::Channels::rgba ? swapped : channel;
    for (std::size_t x = 0; x < first.size(); ++x) {
        for (int c = 0; c < 4; ++c) {
            const std::uint32_t a = row[std::size_t(first[x]) + std::size_t(from[c])];
            const std::uint32_t b = row[std::size_t(second[x]) + std::size_t(from[c])];
            out[x * 4 + std::size_t(c)] = std::uint16_t(a * (256 - weight[x]) + b * weight[x]);
        }
    }
    return out;
}

// Values rounded to the nearest byte and clamped, whole vectors and the rest alike: halves
// round up, anything below 0 or above 255 ends at the bound.
TEST(CpuKernels, RoundsValuesToBytes) {
    const std::vector<float> values = {-300.0f, -0.6f, -0.0f, 0.0f,   0.49f,  0.5f,    1.5f,   2.4999f, 127.5f,
                                       128.49f, 200.0f, 254.5f, 254.49f, 255.0f, 255.49f, 256.0f, 1e9f};
    for (std::size_t n : {std::size_t(1), std::size_t(7), values.size(), std::size_t(16 * 5 + 3)}) {
        std::vector<float> in(n);
        std::vector<std::uint8_t> expected(n);
        for (std::size_t i = 0; i < n; ++i) in[i] = values[(i * 7) % values.size()];
        for (std::size_t i = 0; i < n; ++i) {
            const float v = in[i];
            expected[i] = v <= 0.0f ? 0 : v >= 255.0f ? 255 : std::uint8_t(std::floor(v + 0.5f));
        }
        std::vector<std::uint8_t> out(n, 9);
        kernels::floatsToBytes(in.data(), int(n), out.data());
        EXPECT_EQ(out, expected) << n << " values";
    }
}

// Every column's pair mixed right, however far apart the texels a vector reads lie: rows
// drawn at their size, shrunk, shrunk past half (texels too far apart to load together) and
// to about half (vectors of either kind in one row),
// enlarged, clamped at both ends, reaching the row's last texel, and read out of order; with
// counts that leave a partial vector, in both channel orders.
TEST(CpuKernels, MixesEveryColumnsTexelPair) {
    struct Case {
        std::string name;
        double scale;   // source texels per column; negative reads the row backwards
        double offset;  // source position of the first column's centre
        int columns;
    };
    const int texels = 700;
    std::vector<std::uint8_t> row(std::size_t(texels) * 4);
    for (std::size_t i = 0; i < row.size(); ++i) row[i] = std::uint8_t((i * 7919 + i / 4 * 31) % 251);
    const Case cases[] = {
        {"at its size", 1.0, 0.25, 512},
        {"shrunk", 1.6, 3.2, 400},
        {"shrunk past half", 2.5, 0.0, 270},
        {"shrunk to about half", 2.13, 0.7, 300},
        {"enlarged", 0.3, 10.0, 333},
        {"clamped at both ends", 1.3, -40.0, 600},
        {"up to the last texel", 1.0, 699.0 - 32.0 + 0.5, 32},
        {"backwards", -1.2, 690.0, 513},
        {"a few columns", 1.0, 5.5, 5},
    };
    for (const Case& k : cases) {
        std::vector<std::int32_t> first(std::size_t(k.columns)), second(std::size_t(k.columns));
        std::vector<std::uint32_t> weight(std::size_t(k.columns));
        for (int x = 0; x < k.columns; ++x) {
            const double t = k.offset + k.scale * x;
            const double fl = std::floor(t);
            const int i = int(fl);
            first[std::size_t(x)] = std::clamp(i, 0, texels - 1) * 4;
            second[std::size_t(x)] = std::clamp(i + 1, 0, texels - 1) * 4;
            weight[std::size_t(x)] = std::uint32_t(std::lround((t - fl) * 256.0));
        }
        for (const kernels::Channels order : {kernels::Channels::bgra, kernels::Channels::rgba}) {
            onEveryInstructionSet([&] {
                std::vector<std::uint16_t> out(std::size_t(k.columns) * 4);
                kernels::mixTexelPairs(row.data(), first.data(), second.data(), weight.data(), k.columns, out.data(),
                                       order);
                EXPECT_EQ(out, mixedByHand(row, first, second, weight, order))
                    << k.name << (order == kernels::Channels::rgba ? ", R, G, B, A" : ", B, G, R, A");
            });
        }
    }
}

// Sums of up to the shutter's most moments, scaled to premultiplied colours of every coverage,
// put over canvas pixels exactly as one pixel at a time by the definition: counts that fill
// whole vectors, leave a partial one or none at all, and fractions of the picture's opacity.
TEST(CpuKernels, PutsScaledSumsOverThePixelsBeneath) {
    struct Case {
        const char* name;
        int n;
        int moments;
        float opacity;
    };
    const Case cases[] = {{"none", 0, 1, 1.0f},         {"one pixel", 1, 1, 1.0f},
                          {"a partial vector", 7, 3, 1.0f}, {"whole vectors", 64, 32, 1.0f},
                          {"faded, with a rest", 37, 5, 0.45f}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<std::uint32_t> sums(std::size_t(k.n) * 4);
        std::vector<std::uint8_t> canvas(std::size_t(k.n) * 4);
        for (int x = 0; x < k.n; ++x) {
            // Premultiplied: the colour never exceeds the coverage, which runs from none to full.
            const std::uint32_t alpha = std::uint32_t(255 * 65536 * k.moments) / std::uint32_t(std::max(k.n - 1, 1)) *
                                        std::uint32_t(x);
            for (int c = 0; c < 3; ++c) sums[std::size_t(x) * 4 + std::size_t(c)] = alpha / std::uint32_t(2 + (x + c) % 5);
            sums[std::size_t(x) * 4 + 3] = alpha;
            for (int c = 0; c < 4; ++c) canvas[std::size_t(x) * 4 + std::size_t(c)] = std::uint8_t((x * 37 + c * 91) % 256);
        }
        const float scale = k.opacity / (65536.0f * float(k.moments));
        std::vector<std::uint8_t> expected = canvas;
        for (int x = 0; x < k.n; ++x) {
            const std::uint32_t* s = sums.data() + std::size_t(x) * 4;
            std::uint8_t* p = expected.data() + std::size_t(x) * 4;
            const float colour[4] = {float(s[2]) * scale, float(s[1]) * scale, float(s[0]) * scale, float(s[3]) * scale};
            const float keep = 1.0f - colour[3] / 255.0f;
            for (int c = 0; c < 4; ++c) {
                p[c] = std::uint8_t(std::clamp(colour[c] + float(p[c]) * keep, 0.0f, 255.0f) + 0.5f);
            }
        }
        kernels::sumsOverRgba(sums.data(), k.n, scale, canvas.data());
        EXPECT_EQ(canvas, expected);
    }
}

// The still picture's edge put over the canvas exactly as one pixel at a time by the
// definition: rows across a rounded corner, through the inset border and along a straight
// side, faded, with counts that leave a partial vector; pixels outside the outline untouched.
TEST(CpuKernels, PutsThePicturesEdgeOverThePixelsBeneath) {
    kernels::FrameOutline frame;
    frame.ox = 10.25f;
    frame.oy = 8.5f;
    frame.w = 60.0f;
    frame.h = 40.0f;
    frame.radius = 12.0f;
    frame.ix = 13.25f;
    frame.iy = 11.5f;
    frame.iw = 54.0f;
    frame.ih = 34.0f;
    frame.innerRadius = 9.0f;
    const float inset[4] = {40.0f, 90.0f, 160.0f, 230.0f};  // B, G, R, A
    std::copy(std::begin(inset), std::end(inset), frame.insetColour);
    struct Case {
        const char* name;
        float py;
        int x, n;
        bool inset;
        float opacity;
    };
    const Case cases[] = {
        {"across the top corners", 9.0f, 0, 80, false, 1.0f},
        {"through the inset border, faded", 12.5f, 3, 77, true, 0.6f},
        {"along a side, a partial vector", 30.5f, 5, 11, true, 1.0f},
        {"one pixel on the corner", 12.5f, 14, 1, true, 0.8f},
        {"below the frame", 60.5f, 0, 40, true, 1.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        kernels::FrameOutline f = frame;
        f.inset = k.inset;
        std::vector<std::uint8_t> picture(std::size_t(k.n) * 4), canvas(std::size_t(k.n) * 4);
        for (int i = 0; i < k.n * 4; ++i) {
            // Premultiplied: the picture's colours never exceed its alpha (the fourth byte).
            picture[std::size_t(i)] = std::uint8_t(i % 4 == 3 ? 255 - i % 7 : (i * 53) % 200);
            canvas[std::size_t(i)] = std::uint8_t((i * 29 + 7) % 256);
        }
        std::vector<std::uint8_t> expected = canvas;
        for (int i = 0; i < k.n; ++i) {
            const float px = float(k.x + i) + 0.5f;
            const float outer = kernels::roundedBoxDistance(px, k.py, f.ox, f.oy, f.w, f.h, f.radius);
            if (outer > 0.5f) continue;
            const std::uint8_t* p = picture.data() + std::size_t(i) * 4;
            float colour[4] = {float(p[2]), float(p[1]), float(p[0]), float(p[3])};
            if (f.inset) {
                const float inner = kernels::roundedBoxDistance(px, k.py, f.ix, f.iy, f.iw, f.ih, f.innerRadius);
                const float along = std::clamp(0.5f - inner, 0.0f, 1.0f);
                for (int c = 0; c < 4; ++c) colour[c] = inset[c] + (colour[c] - inset[c]) * along;
            }
            const float cover = std::clamp(0.5f - outer, 0.0f, 1.0f) * k.opacity;
            for (float& v : colour) v *= cover;
            const float keep = 1.0f - colour[3] / 255.0f;
            std::uint8_t* q = expected.data() + std::size_t(i) * 4;
            const int order[4] = {2, 1, 0, 3};
            for (int c = 0; c < 4; ++c) {
                q[c] = std::uint8_t(std::clamp(colour[order[c]] + float(q[c]) * keep, 0.0f, 255.0f) + 0.5f);
            }
        }
        std::vector<std::uint8_t> drawn = canvas;
        kernels::pictureEdgeOver(picture.data(), drawn.data(), k.x, k.n, k.py, f, k.opacity);
        EXPECT_EQ(drawn, expected);
        if (k.py > 50.0f) {
            EXPECT_EQ(drawn, canvas);
        }
        else EXPECT_NE(drawn, canvas);
    }
}

// The shadow drawn in two steps, its strengths worked out once and put over canvases again,
// gives the bytes of the shadow drawn in one: rows through its middle, across its soft corner
// and beyond its edge, starting at columns that do and do not begin a vector, with counts that
// leave a partial one.
TEST(CpuKernels, AShadowsKeptStrengthsDrawTheSameShadow) {
    kernels::SoftShadow shadow;
    shadow.ox = 20.5f;
    shadow.oy = 10.0f;
    shadow.w = 70.0f;
    shadow.h = 50.0f;
    shadow.radius = 25.0f;
    shadow.spread = 1.0f / (6.0f * 1.41421356f);
    const float colour[4] = {10.0f, 20.0f, 30.0f, 120.0f};
    std::copy(std::begin(colour), std::end(colour), shadow.colour);
    struct Case {
        const char* name;
        float py;
        int x0, x1;
    };
    const Case cases[] = {{"through the middle", 35.5f, 0, 112},
                          {"across the corner, unaligned", 8.5f, 5, 61},
                          {"beyond the edge, a partial vector", 64.5f, 90, 97},
                          {"one pixel", 12.5f, 19, 20}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<float> strengths(std::size_t(k.x1 - k.x0));
        kernels::shadowStrengths(strengths.data(), k.x0, k.x1, k.py, shadow);
        for (int canvas = 0; canvas < 2; ++canvas) {
            std::vector<std::uint8_t> row(128 * 4);
            for (std::size_t i = 0; i < row.size(); ++i) row[i] = std::uint8_t((i * (canvas ? 71 : 13) + 5) % 256);
            std::vector<std::uint8_t> once = row, kept = row;
            kernels::shadowOver(once.data(), k.x0, k.x1, k.py, shadow);
            kernels::shadowOver(kept.data(), k.x0, k.x1, strengths.data(), shadow);
            EXPECT_EQ(kept, once);
            EXPECT_NE(kept, row);
        }
    }
}

// The camera grade, one pixel at a time: saturation, warmth, contrast and the split tone.
void gradedByHand(float rgb[3], const float g[4]) {
    constexpr float luma[3] = {0.2126f, 0.7152f, 0.0722f};
    const float l = rgb[0] * luma[0] + rgb[1] * luma[1] + rgb[2] * luma[2];
    const float warmth[3] = {g[1], 0.25f * g[1], -g[1]};
    for (int c = 0; c < 3; ++c) {
        rgb[c] = l + (rgb[c] - l) * g[0] + warmth[c];
        rgb[c] = (rgb[c] - 0.5f) * g[2] + 0.5f;
    }
    const float tone = std::clamp(rgb[0] * luma[0] + rgb[1] * luma[1] + rgb[2] * luma[2], 0.0f, 1.0f);
    const float t = std::clamp((tone - 0.2f) / 0.6f, 0.0f, 1.0f);
    const float s = t * t * (3.0f - 2.0f * t);
    constexpr float cool[3] = {-0.03f, 0.02f, 0.05f}, warm[3] = {0.05f, 0.01f, -0.04f};
    for (int c = 0; c < 3; ++c) {
        const float split = cool[c] + (warm[c] - cool[c]) * s;
        rgb[c] = std::clamp(rgb[c] + (split + 0.02f) * g[3], 0.0f, 1.0f);
    }
}

// The bubble's colours of a row, one pixel at a time as its shader works them out.
std::vector<float> bubbleColoursByHand(const std::vector<float>& centre, const std::vector<float>& around, int x0,
                                       int n, float py, const kernels::BubbleLook& b) {
    std::vector<float> values(std::size_t(n) * 4, 0.0f);
    for (int x = 0; x < n; ++x) {
        const float d = kernels::roundedBoxDistance(float(x0 + x) + 0.5f, py, b.ox, b.oy, b.w, b.h, b.radius);
        const float shape = std::clamp(0.5f - d, 0.0f, 1.0f);
        if (!(shape > 0.0f)) continue;
        float c[4];
        for (int k = 0; k < 4; ++k) c[k] = centre[std::size_t(x * 4 + k)] * (1.0f / 255.0f);
        if (!around.empty()) {
            for (int k = 0; k < 4; ++k) {
                const float mean = around[std::size_t(x * 4 + k)] * (0.25f / 255.0f);
                c[k] = std::clamp(c[k] + (c[k] - mean) * b.sharpen, 0.0f, c[3]);
            }
        }
        float rgb[3] = {0, 0, 0};
        if (c[3] > 0.0f) {
            for (int k = 0; k < 3; ++k) rgb[k] = c[k] / c[3];
        }
        if (b.strength > 0.0f) {
            float graded[3] = {rgb[0], rgb[1], rgb[2]};
            gradedByHand(graded, b.grade);
            for (int k = 0; k < 3; ++k) rgb[k] += (graded[k] - rgb[k]) * b.strength;
        }
        const float alpha = c[3] * shape * b.opacity;
        if (!(alpha > 0.0f)) continue;
        float* v = values.data() + std::size_t(x) * 4;
        for (int k = 0; k < 3; ++k) v[k] = rgb[k] * alpha * 255.0f;
        v[3] = alpha;
    }
    return values;
}

std::vector<std::uint32_t> bitsOf(const std::vector<float>& values) {
    std::vector<std::uint32_t> bits(values.size());
    std::transform(values.begin(), values.end(), bits.begin(), [](float v) { return std::bit_cast<std::uint32_t>(v); });
    return bits;
}

// The bubble's colours of a row, and those colours put over the canvas, to the bit as one
// pixel at a time: square, rounded and round boxes, sharpened or not, graded at no, half and
// full strength with several grades, faded; rows through the middle, across a rounded corner
// and beside the box, the box cut off by the row's ends; pixels with no coverage and partial
// coverage; counts that fill whole vectors, leave a partial one, or are a pixel or two.
TEST(CpuKernels, TheBubblesColoursAreThoseOfOnePixelAtATime) {
    struct Case {
        const char* name;
        float ox, oy, w, h, radius, opacity;
        float sharpen;  // as the shader weighs it
        float strength;
        float grade[4];
        int x, n;
        float py;
    };
    const Case cases[] = {
        {"a square, whole vectors", 8.3f, 4.1f, 64, 40, 0, 1, 0, 0, {1, 0, 1, 0}, 8, 64, 20.5f},
        {"round, sharpened, a partial vector", 10.7f, 3.3f, 60.6f, 60.6f, 30.3f, 1, 0.75f, 0, {1, 0, 1, 0}, 10, 61,
         30.5f},
        {"across the rounded corner, warm in full", 4.2f, 10.1f, 80, 60, 19.7f, 1, 0, 1, {1.15f, 0.04f, 1.08f, 0}, 0,
         93, 12.5f},
        {"cinematic at half strength, sharpened", 0.4f, 0.6f, 50, 50, 12.3f, 1, 1.5f, 0.5f, {0.9f, -0.03f, 1.2f, 1}, 0,
         50, 5.5f},
        {"a grade at no strength", 0.4f, 0.6f, 50, 50, 12.3f, 1, 0, 0, {0.2f, 0.3f, 1.5f, 1}, 0, 50, 7.5f},
        {"mono, hard sharpened, faded", 2.1f, 2.9f, 45.2f, 45.2f, 10.1f, 0.6f, 1.5f, 0.8f, {0, 0, 1.1f, 0}, 0, 47,
         40.5f},
        {"vivid, cut by the left end", -30.3f, 0.2f, 90.1f, 90.1f, 45.05f, 1, 0.45f, 0.8f, {1.35f, 0.01f, 1.12f, 0}, 0,
         37, 50.5f},
        {"cool, cut by the right end, faded", 20.6f, 0.2f, 90.1f, 90.1f, 45.05f, 0.9f, 0, 0.8f,
         {0.95f, -0.05f, 1.0f, 0}, 17, 53, 60.5f},
        {"beside the box", 0, 0, 40, 30, 8, 1, 0.75f, 1, {1, 0, 1, 1}, 0, 40, 35.5f},
        {"two pixels on the edge", 0.3f, 0, 40, 40, 0, 1, 0.3f, 1, {1.1f, 0.02f, 1, 0.5f}, 0, 2, 20.5f},
        {"one pixel", 0, 0, 40, 40, 0, 1, 0, 0.5f, {0.5f, 0, 1, 0}, 39, 1, 1.5f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        kernels::BubbleLook look;
        look.ox = k.ox;
        look.oy = k.oy;
        look.w = k.w;
        look.h = k.h;
        look.radius = k.radius;
        look.opacity = k.opacity;
        look.sharpen = k.sharpen;
        look.strength = k.strength;
        std::copy(std::begin(k.grade), std::end(k.grade), look.grade);
        // Premultiplied camera colours, 0 to 255, of every coverage from none to full (some
        // pixels none at all, many full), and the sums of the four around them.
        std::vector<float> centre(std::size_t(k.n) * 4), around;
        for (int x = 0; x < k.n; ++x) {
            float* c = centre.data() + std::size_t(x) * 4;
            c[3] = x % 9 == 4 ? 0.0f : x % 3 == 0 ? 255.0f : float((x * 97) % 256) + 0.375f * float(x % 5);
            for (int i = 0; i < 3; ++i) c[i] = c[3] * float((x * 31 + i * 57) % 101) / 100.0f;
        }
        if (k.sharpen > 0.0f) {
            around.resize(centre.size());
            for (std::size_t i = 0; i < around.size(); ++i) {
                around[i] = std::min(4.0f * centre[i] + float(int(i * 53 % 161) - 80) * 1.75f, 4.0f * 255.0f);
                around[i] = std::max(around[i], 0.0f);
            }
        }
        std::vector<float> values(centre.size(), -1.0f);
        kernels::bubbleColours(centre.data(), around.empty() ? nullptr : around.data(), k.x, k.n, k.py, look,
                               values.data());
        const std::vector<float> expected = bubbleColoursByHand(centre, around, k.x, k.n, k.py, look);
        EXPECT_EQ(bitsOf(values), bitsOf(expected));

        std::vector<std::uint8_t> canvas(std::size_t(k.n) * 4);
        for (std::size_t i = 0; i < canvas.size(); ++i) canvas[i] = std::uint8_t((i * 29 + 7) % 256);
        std::vector<std::uint8_t> over = canvas;
        for (int x = 0; x < k.n; ++x) {
            const float* v = expected.data() + std::size_t(x) * 4;
            std::uint8_t* p = over.data() + std::size_t(x) * 4;
            const float keep = 1.0f - v[3];
            for (int c = 0; c < 3; ++c) p[c] = std::uint8_t(std::clamp(v[c] + float(p[c]) * keep, 0.0f, 255.0f) + 0.5f);
            p[3] = std::uint8_t(std::clamp(v[3] * 255.0f + float(p[3]) * keep, 0.0f, 255.0f) + 0.5f);
        }
        kernels::bubbleOver(expected.data(), k.n, canvas.data());
        EXPECT_EQ(canvas, over);
    }
}

}  // namespace
}  // namespace qm
