#pragma once
// The inner loops of the CPU's base layers, each over one row, written once with portable
// SIMD and chosen at run time for the processor at hand (so one program runs on any x86-64
// and uses AVX2 or AVX-512 where there is one).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace qm::kernels {

// The shaders' signed distance from a pixel centre to a rounded box (negative inside), in the
// same single precision, one pixel at a time.
inline float roundedBoxDistance(float px, float py, float ox, float oy, float w, float h, float radius) {
    const float hw = w * 0.5f, hh = h * 0.5f;
    const float r = std::clamp(radius, 0.0f, std::min(hw, hh));
    const float qx = std::abs(px - (ox + hw)) - hw + r;
    const float qy = std::abs(py - (oy + hh)) - hh + r;
    const float mx = std::max(qx, 0.0f), my = std::max(qy, 0.0f);
    return std::sqrt(mx * mx + my * my) + std::min(std::max(qx, qy), 0.0f) - r;
}

// A soft shadow: a rounded box, its edge blurred by a Gaussian of the given spread
// (1 ÷ (sigma × √2)), in one premultiplied colour (B, G, R, A, 0 to 255).
struct SoftShadow {
    float ox = 0, oy = 0, w = 0, h = 0;
    float radius = 0;
    float spread = 1;
    float colour[4] = {0, 0, 0, 0};
};

// Puts the shadow over pixels [x0, x1) of an R, G, B, A row whose pixel centres lie at
// height `py`.
void shadowOver(std::uint8_t* rgba, int x0, int x1, float py, const SoftShadow& shadow);

// The same in two steps, for a shadow drawn again and again: its strength at pixels
// [x0, x1) of the row at height `py` into strengths[0 to x1 − x0), then the shadow at those
// strengths over the pixels, which gives the bytes shadowOver gives.
void shadowStrengths(float* strengths, int x0, int x1, float py, const SoftShadow& shadow);
void shadowOver(std::uint8_t* rgba, int x0, int x1, const float* strengths, const SoftShadow& shadow);

// The order of a pixel's four values.
enum class Channels { bgra, rgba };

// For each of `n` columns, two texels of the B, G, R, A row `source` (at byte offsets
// first[x] and second[x]) mixed with `weight[x]` (0 to 256) of the second: four 16-bit values
// (times 256) per column in `out`, in the order `order`.
void mixTexelPairs(const std::uint8_t* source, const std::int32_t* first, const std::int32_t* second,
                   const std::uint32_t* weight, int n, std::uint16_t* out, Channels order = Channels::bgra);

// For each of `n` columns, two texels of the B, G, R, A row `source` (at byte offsets
// first[x] and second[x]) weighted by w0[x] and w1[x]: four floats (R, G, B, A, 0 to 255) per
// column, written into `out` or, with `add`, added to what it holds.
void weighTexelPairs(const std::uint8_t* source, const std::int32_t* first, const std::int32_t* second,
                     const float* w0, const float* w1, int n, float* out, bool add);

// out[k] = (a[k] × wa + b[k] × wb) ÷ 65536, rounded, for k below `count` (wa + wb = 256,
// values times 256 in, bytes out).
void mixRowsToBytes(const std::uint16_t* a, const std::uint16_t* b, std::uint32_t wa, std::uint32_t wb, int count,
                    std::uint8_t* out);

// sums[k] += a[k] × wa + b[k] × wb for k below `count`.
void addMixedRows(std::uint32_t* sums, const std::uint16_t* a, const std::uint16_t* b, std::uint32_t wa,
                  std::uint32_t wb, int count);

// The frame at one moment of the shutter: its rounded outline and, inside its inset border
// (when `inset` is on), the rounded picture, as the shader works them out.
struct FrameOutline {
    float ox = 0, oy = 0, w = 0, h = 0, radius = 0;
    bool inset = false;
    float ix = 0, iy = 0, iw = 0, ih = 0, innerRadius = 0;
    float insetColour[4] = {0, 0, 0, 0};  // B, G, R, A, 0 to 255
};

// One moment of the smear near the frame's edge, for `n` pixels from column `x` of the row at
// height `py`: the sample mixed from a and b (B, G, R, A times 256, weights wa + wb = 256),
// the inset colour over it on the border, times the frame's coverage, added into `sums`
// (times 65536).
void addOutlinedMoment(std::uint32_t* sums, const std::uint16_t* a, const std::uint16_t* b, std::uint32_t wa,
                       std::uint32_t wb, int x, int n, float py, const FrameOutline& frame);

// The still picture near the frame's edge, for `n` pixels from column `x` of the row at height
// `py`: the picture's R, G, B, A pixels `picture`, the inset colour over them on the border,
// times the frame's coverage and `opacity`, put over the R, G, B, A pixels of `out` beneath.
// Pixels more than half a pixel outside the frame's outline are left as they are.
void pictureEdgeOver(const std::uint8_t* picture, std::uint8_t* out, int x, int n, float py, const FrameOutline& frame,
                     float opacity);

// Each of `n` values (0 to 255, beyond clamped) rounded to the nearest byte.
void floatsToBytes(const float* values, int n, std::uint8_t* out);

// Each of `n` pixels of B, G, R, A sums times `scale`, rounded to bytes (0 to 255), as
// R, G, B, A in `out`.
void scaleSumsToRgba(const std::uint32_t* sums, int n, float scale, std::uint8_t* out);

// Each of `n` pixels of B, G, R, A sums times `scale` (premultiplied, 0 to 255) put over the
// R, G, B, A pixel of `out` that lies beneath it.
void sumsOverRgba(const std::uint32_t* sums, int n, float scale, std::uint8_t* out);

// The camera bubble's look: its rounded box, its opacity, how hard it is sharpened (each
// colour pushed away from the mean of the four around it by this much; 0 for none) and the
// grade mixed in at `strength` (0 to 1; 0 for none): saturation, warmth, contrast and the
// split tone's weight.
struct BubbleLook {
    float ox = 0, oy = 0, w = 0, h = 0, radius = 0;
    float opacity = 1;
    float sharpen = 0;
    float strength = 0;
    float grade[4] = {1, 0, 1, 0};
};

// The bubble's colours for `n` pixels from column `x` of the row whose centres lie at height
// `py`, as its shader works them out: from the camera's R, G, B, A (0 to 255) at each pixel,
// `centre`, and (when sharpened) the sum of the four around it, `around`, the colour
// sharpened, un-premultiplied and graded, then R, G, B times the coverage and 255 and the
// coverage into `values`; zeros where the bubble leaves the pixel as it is.
void bubbleColours(const float* centre, const float* around, int x, int n, float py, const BubbleLook& look,
                   float* values);

// Each of `n` pixels of such colours put over the R, G, B, A pixel of `out` beneath it.
void bubbleOver(const float* values, int n, std::uint8_t* out);

// One level of a sprite's picture: premultiplied B, G, R, A rows.
struct SpriteLevel {
    const std::uint8_t* bits = nullptr;
    std::ptrdiff_t stride = 0;
    int width = 0, height = 0;
};

// The cursor sprite, turned about a pivot and smeared over `count` samples, as the cursor
// shader samples it: each sample's point is moved back by its offset, turned back to the
// upright sprite and, inside the sprite's rectangle, looked up linearly on `first` and, with
// `secondWeight`, mixed with `second` (two mip levels).
struct CursorSamples {
    float cosine = 1, sine = 0;
    float pivotX = 0, pivotY = 0;
    float originX = 0, originY = 0;
    float invSizeX = 1, invSizeY = 1;
    int count = 1;
    const float* offsetX = nullptr;  // per sample
    const float* offsetY = nullptr;
    SpriteLevel first, second;
    float secondWeight = 0;
};

// For `n` pixels from column `x0` of the row whose centres lie at height `py`: the sum of the
// samples' B, G, R, A (0 to 255) into `blue`, `green`, `red` and `alpha`, each of which has
// room for n rounded up to a whole number of 16.
void sumCursorSamples(float* blue, float* green, float* red, float* alpha, int x0, int n, float py,
                      const CursorSamples& samples);

}  // namespace qm::kernels
