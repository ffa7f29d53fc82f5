#include "render/cpu_draws.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "render/cpu_camera.hpp"
#include "render/cpu_kernels.hpp"
#include "render/overlay_records.hpp"

namespace qm {

namespace {

constexpr int maxCursorSamples = 24;

// A premultiplied colour, each value 0 to 1 (R, G, B, A).
struct Colour {
    float r = 0, g = 0, b = 0, a = 0;
    Colour operator*(float k) const { return {r * k, g * k, b * k, a * k}; }
    Colour operator+(const Colour& o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
};

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

float edgeCoverage(float distance) { return clamp01(0.5f - distance); }

float smoothstep(float e0, float e1, float x) {
    const float t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3.0f - 2.0f * t);
}

PixelRect intersect(const PixelRect& a, const PixelRect& b) {
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    return {x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0)};
}

// A linear, clamped texture lookup at a texture coordinate, on one premultiplied ARGB32
// level (B, G, R, A in memory).
Colour bilinear(const CpuDraws::Level& image, float u, float v) {
    const int w = image.width, h = image.height;
    const float tx = std::clamp(u * float(w) - 0.5f, -1.0f, float(w));
    const float ty = std::clamp(v * float(h) - 0.5f, -1.0f, float(h));
    const float flx = std::floor(tx), fly = std::floor(ty);
    const float fx = tx - flx, fy = ty - fly;
    const int x0 = std::clamp(int(flx), 0, w - 1), x1 = std::clamp(int(flx) + 1, 0, w - 1);
    const int y0 = std::clamp(int(fly), 0, h - 1), y1 = std::clamp(int(fly) + 1, 0, h - 1);
    const std::uint8_t* r0 = image.bits + std::ptrdiff_t(y0) * image.stride;
    const std::uint8_t* r1 = image.bits + std::ptrdiff_t(y1) * image.stride;
    const std::uint8_t* t00 = r0 + x0 * 4;
    const std::uint8_t* t01 = r0 + x1 * 4;
    const std::uint8_t* t10 = r1 + x0 * 4;
    const std::uint8_t* t11 = r1 + x1 * 4;
    float out[4];
    for (int k = 0; k < 4; ++k) {
        const float top = float(t00[k]) + (float(t01[k]) - float(t00[k])) * fx;
        const float bottom = float(t10[k]) + (float(t11[k]) - float(t10[k])) * fx;
        out[k] = (top + (bottom - top) * fy) * (1.0f / 255.0f);
    }
    return {out[2], out[1], out[0], out[3]};
}

// A premultiplied colour over a pixel (R, G, B, A bytes) the way the GPU blends into its
// 8-bit target: the colour is stored as bytes first, then added to the pixel times the rest
// of its alpha.
void over(std::uint8_t* p, const Colour& c) {
    const auto byte = [](float v) { return int(clamp01(v) * 255.0f + 0.5f); };
    const int s[4] = {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
    const int keep = 255 - s[3];
    for (int k = 0; k < 4; ++k) {
        const int t = int(p[k]) * keep + 128;
        p[k] = std::uint8_t(std::min(s[k] + ((t + (t >> 8)) >> 8), 255));
    }
}

// a × b ÷ 255, rounded, for bytes.
inline unsigned mul255(unsigned a, unsigned b) {
    const unsigned t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}

// Premultiplied pixels (`texels`, B, G, R, A) times an opacity (0 to 256) over `n` pixels of a
// row (R, G, B, A), as `over` blends one.
void texelsOver(std::uint8_t* row, const std::uint8_t* texels, int n, unsigned opacity) {
    for (int x = 0; x < n; ++x) {
        const std::uint8_t* t = texels + x * 4;
        std::uint8_t* p = row + x * 4;
        const unsigned s[4] = {(t[2] * opacity + 128) >> 8, (t[1] * opacity + 128) >> 8,
                               (t[0] * opacity + 128) >> 8, (t[3] * opacity + 128) >> 8};
        const unsigned keep = 255 - s[3];
        for (int k = 0; k < 4; ++k) p[k] = std::uint8_t(std::min(s[k] + mul255(p[k], keep), 255u));
    }
}

// One premultiplied colour (bytes in the row's order) over `n` pixels of a row.
void colourOver(std::uint8_t* row, const unsigned (&s)[4], int n) {
    const unsigned keep = 255 - s[3];
    for (int x = 0; x < n; ++x) {
        std::uint8_t* p = row + x * 4;
        for (int k = 0; k < 4; ++k) p[k] = std::uint8_t(std::min(s[k] + mul255(p[k], keep), 255u));
    }
}

Colour ringAt(const RingRecord& r, float px, float py) {
    const float dist = std::hypot(px - r.centre[0], py - r.centre[1]);
    float cover;
    if (r.thickness <= 0.0f) {
        const float soft = std::max(r.radius * 0.1f, 1.0f);
        cover = clamp01((r.radius - dist) / soft + 0.5f);
    } else {
        cover = clamp01(0.5f * r.thickness - std::abs(dist - r.radius) + 0.5f) * std::min(r.thickness, 1.0f);
    }
    const float beyond = r.thickness <= 0.0f ? dist - r.radius : std::abs(dist - r.radius) - 0.5f * r.thickness;
    const float reach = 0.5f * std::max(r.thickness, 0.0f) + 1.0f;
    const float halo = beyond >= 0.0f ? 0.3f * r.color[3] * (1.0f - smoothstep(0.0f, reach, beyond)) : 0.0f;
    const float clip = edgeCoverage(
        kernels::roundedBoxDistance(px, py, r.zOrigin[0], r.zOrigin[1], r.zSize[0], r.zSize[1], r.frameRadius));
    const Colour ring{r.color[0], r.color[1], r.color[2], r.color[3]};
    return (ring * cover + Colour{0, 0, 0, halo * (1.0f - cover)}) * clip;
}

Colour strokeAt(const StrokeRecord& r, float px, float py) {
    const float d = kernels::roundedBoxDistance(px, py, r.origin[0], r.origin[1], r.size[0], r.size[1], r.cornerRadius);
    const float line = clamp01(edgeCoverage(d) - edgeCoverage(d + r.lineWidth));
    const float reach = std::max(2.0f * r.lineWidth, 2.0f);
    const float halo = d >= 0.0f ? 0.22f * (1.0f - smoothstep(0.0f, reach, d)) : 0.0f;
    const Colour colour = Colour{r.color[0], r.color[1], r.color[2], 1.0f} * line + Colour{0, 0, 0, halo * (1.0f - line)};
    return colour * r.opacity;
}

Colour dimAt(const MaskRecord& r, float px, float py) {
    const float d = kernels::roundedBoxDistance(px, py, r.origin[0], r.origin[1], r.size[0], r.size[1], r.cornerRadius);
    const float outside = clamp01(0.5f + d / std::max(r.softness, 1.0f));
    return Colour{r.color[0], r.color[1], r.color[2], r.color[3]} * (outside * r.opacity);
}

// The touch marker: a translucent disc with a brighter rim and a faint shadow.
Colour touchAt(const CursorRecord& r, float ux, float uy) {
    const float radius = 0.5f * r.size[0];
    const float dist = std::hypot(ux - (r.origin[0] + 0.5f * r.size[0]), uy - (r.origin[1] + 0.5f * r.size[1]));
    const float disc = clamp01(radius * 0.92f - dist + 0.5f);
    const float rimWidth = std::max(radius * 0.12f, 1.0f);
    const float rim = clamp01(rimWidth * 0.5f - std::abs(dist - (radius * 0.92f - rimWidth * 0.5f)) + 0.5f);
    const float shadow = 0.25f * clamp01(radius - dist + 0.5f);
    Colour colour = Colour{0, 0, 0, shadow} * (1.0f - disc);
    colour = colour + Colour{1, 1, 1, 1} * (0.42f * disc);
    const float m = rim * 0.8f;
    return colour * (1.0f - m) + Colour{0.9f, 0.9f, 0.9f, 0.9f} * m;
}

}  // namespace

std::shared_ptr<const SpritePicture> spritePictureOf(const QImage& image, bool mipmapped) {
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) return nullptr;
    auto picture = std::make_shared<SpritePicture>();
    picture->levels.push_back(image.format() == QImage::Format_ARGB32_Premultiplied
                                  ? image
                                  : image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    if (picture->levels.back().isNull()) return nullptr;
    while (mipmapped && (picture->levels.back().width() > 1 || picture->levels.back().height() > 1)) {
        const QImage& above = picture->levels.back();
        const int w = std::max(above.width() / 2, 1), h = std::max(above.height() / 2, 1);
        QImage level(w, h, QImage::Format_ARGB32_Premultiplied);
        if (level.isNull()) return nullptr;
        for (int y = 0; y < h; ++y) {
            auto* row = level.scanLine(y);
            const float v = (float(y) + 0.5f) / float(h);
            for (int x = 0; x < w; ++x) {
                const Colour c = bilinear(CpuDraws::Level::of(above), (float(x) + 0.5f) / float(w), v);
                const float bgra[4] = {c.b, c.g, c.r, c.a};
                for (int k = 0; k < 4; ++k) row[x * 4 + k] = std::uint8_t(clamp01(bgra[k]) * 255.0f + 0.5f);
            }
        }
        picture->levels.push_back(std::move(level));
    }
    return picture;
}

bool cpuCanExecute(const LayerDraw& draw) {
    if (draw.pipeline == "ring_fs") return draw.recordSize == sizeof(RingRecord);
    if (draw.pipeline == "stroke_fs") return draw.recordSize == sizeof(StrokeRecord);
    if (draw.pipeline == "dim_fs") return draw.variant == 0 && draw.recordSize == sizeof(MaskRecord);
    const bool hasPicture = draw.picture0 && !draw.picture0->levels.empty();
    if (draw.pipeline == "cursor_fs") {
        if (draw.recordSize != sizeof(CursorRecord)) return false;
        return draw.recordAs<CursorRecord>().touch == 1 || hasPicture;
    }
    if (draw.pipeline == "sprite_fs") return draw.recordSize == sizeof(SpriteRecord) && hasPicture;
    return false;
}

CpuDraws::CpuDraws(std::span<const LayerDraw> draws, int W, int H, std::optional<PixelRect> clip) {
    PixelRect area{0, 0, W, H};
    if (clip) area = intersect(area, *clip);
    for (const LayerDraw& draw : draws) {
        if (cpuCanExecute(draw)) owned_.push_back(draw);
    }
    for (const LayerDraw& draw : owned_) {
        Prepared p;
        p.draw = &draw;
        p.pixels = intersect(pixelsOf(draw.quad), area);
        if (p.pixels.width <= 0 || p.pixels.height <= 0) continue;
        if (draw.pipeline == "sprite_fs") {
            p.first = Level::of(draw.picture0->levels.front());
            const gpu::QuadRecord& q = draw.quad;
            p.texelAligned = q.originX == std::floor(q.originX) && q.originY == std::floor(q.originY) &&
                             q.width == float(p.first.width) && q.height == float(p.first.height);
            p.spriteX = int(q.originX);
            p.spriteY = int(q.originY);
        }
        if (draw.pipeline == "dim_fs") {
            // Every pixel centre at least this far from the rectangle is fully outside it.
            const MaskRecord r = draw.recordAs<MaskRecord>();
            const float reach = 0.5f * std::max(r.softness, 1.0f);
            const float left = float(p.pixels.x) + 0.5f, right = float(p.pixels.x + p.pixels.width) - 0.5f;
            const float top = float(p.pixels.y) + 0.5f, bottom = float(p.pixels.y + p.pixels.height) - 0.5f;
            p.uniform = r.origin[0] + r.size[0] + reach <= left || r.origin[0] - reach >= right ||
                        r.origin[1] + r.size[1] + reach <= top || r.origin[1] - reach >= bottom;
        }
        if (draw.pipeline == "cursor_fs") {
            const CursorRecord r = draw.recordAs<CursorRecord>();
            p.cosine = std::cos(r.rotation);
            p.sine = std::sin(r.rotation);
            if (draw.picture0 && !draw.picture0->levels.empty()) {
                // Half a level sharper than the size match, between the two nearest levels.
                const int last = int(draw.picture0->levels.size()) - 1;
                const float lod = std::max(r.mipBias - 0.5f, 0.0f);
                const float whole = std::floor(lod);
                p.level0 = std::min(int(whole), last);
                p.level1 = std::min(p.level0 + 1, last);
                p.levelWeight = lod - whole;
                p.first = Level::of(draw.picture0->levels[std::size_t(p.level0)]);
                p.second = Level::of(draw.picture0->levels[std::size_t(p.level1)]);
            }
        }
        draws_.push_back(p);
    }
}

void CpuDraws::draw(int y0, int y1, PixelBuffer& canvas) const {
    for (int y = y0; y < y1; ++y) {
        std::uint8_t* row = canvas.row(y);
        for (const Prepared& p : draws_) {
            if (y >= p.pixels.y && y < p.pixels.y + p.pixels.height) drawRow(p, y, row);
        }
    }
}

void CpuDraws::markRows(std::span<std::uint8_t> rows) const {
    const int H = static_cast<int>(rows.size());
    for (const Prepared& p : draws_) {
        for (int y = std::max(p.pixels.y, 0); y < std::min(p.pixels.y + p.pixels.height, H); ++y) rows[std::size_t(y)] = 1;
    }
}

void CpuDraws::drawRow(const Prepared& p, int y, std::uint8_t* row) const {
    const LayerDraw& draw = *p.draw;
    const float py = float(y) + 0.5f;
    const int x0 = p.pixels.x, x1 = p.pixels.x + p.pixels.width;
    if (draw.pipeline == "ring_fs") {
        const RingRecord r = draw.recordAs<RingRecord>();
        for (int x = x0; x < x1; ++x) over(row + x * 4, ringAt(r, float(x) + 0.5f, py));
    } else if (draw.pipeline == "stroke_fs") {
        const StrokeRecord r = draw.recordAs<StrokeRecord>();
        for (int x = x0; x < x1; ++x) over(row + x * 4, strokeAt(r, float(x) + 0.5f, py));
    } else if (draw.pipeline == "dim_fs") {
        const MaskRecord r = draw.recordAs<MaskRecord>();
        if (p.uniform) {
            const Colour c = Colour{r.color[0], r.color[1], r.color[2], r.color[3]} * r.opacity;
            const auto byte = [](float v) { return unsigned(clamp01(v) * 255.0f + 0.5f); };
            const unsigned s[4] = {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
            colourOver(row + x0 * 4, s, x1 - x0);
        } else {
            for (int x = x0; x < x1; ++x) over(row + x * 4, dimAt(r, float(x) + 0.5f, py));
        }
    } else if (draw.pipeline == "sprite_fs") {
        const float opacity = draw.recordAs<SpriteRecord>().opacity;
        const Level& image = p.first;
        if (p.texelAligned) {
            // Each pixel centre is a texel centre: the texel as it is, times the opacity.
            const std::uint8_t* texels = image.bits + std::ptrdiff_t(y - p.spriteY) * image.stride;
            texelsOver(row + x0 * 4, texels + std::ptrdiff_t(x0 - p.spriteX) * 4, x1 - x0,
                       unsigned(std::clamp(opacity, 0.0f, 1.0f) * 256.0f + 0.5f));
            return;
        }
        const gpu::QuadRecord& q = draw.quad;
        const float v = (py - q.originY) / q.height;
        for (int x = x0; x < x1; ++x) {
            const float u = (float(x) + 0.5f - q.originX) / q.width;
            over(row + x * 4, bilinear(image, u, v) * opacity);
        }
    } else if (draw.pipeline == "cursor_fs") {
        const CursorRecord r = draw.recordAs<CursorRecord>();
        const int count = std::clamp(r.sampleCount, 1, maxCursorSamples);
        const float sizeX = std::max(r.size[0], 1e-3f), sizeY = std::max(r.size[1], 1e-3f);
        // Where each sample of the smear is moved from.
        std::array<float, maxCursorSamples> offsetX{}, offsetY{};
        for (int i = 0; i < count; ++i) {
            const float t = count == 1 ? 0.5f : float(i) / float(count - 1);
            offsetX[std::size_t(i)] = r.blurStart[0] * (1.0f - t) + r.blurEnd[0] * t;
            offsetY[std::size_t(i)] = r.blurStart[1] * (1.0f - t) + r.blurEnd[1] * t;
        }
        // The touch marker at a point of the canvas, the rotation about the pivot undone.
        auto touchMarkerAt = [&](float qx, float qy) -> Colour {
            const float rx = qx - r.position[0], ry = qy - r.position[1];
            return touchAt(r, r.position[0] + (p.cosine * rx + p.sine * ry), r.position[1] + (-p.sine * rx + p.cosine * ry));
        };
        auto clipAt = [&](float px) {
            return edgeCoverage(
                kernels::roundedBoxDistance(px, py, r.zOrigin[0], r.zOrigin[1], r.zSize[0], r.zSize[1], r.frameRadius));
        };
        if (r.touch == 1) {
            for (int x = x0; x < x1; ++x) {
                const float px = float(x) + 0.5f;
                Colour sum;
                for (int i = 0; i < count; ++i) sum = sum + touchMarkerAt(px - offsetX[std::size_t(i)], py - offsetY[std::size_t(i)]);
                over(row + x * 4, sum * (r.alpha * clipAt(px) / float(count)));
            }
            return;
        }
        // The sprite's samples summed a vector of pixels at a time.
        kernels::CursorSamples samples;
        samples.cosine = p.cosine;
        samples.sine = p.sine;
        samples.pivotX = r.position[0];
        samples.pivotY = r.position[1];
        samples.originX = r.origin[0];
        samples.originY = r.origin[1];
        samples.invSizeX = 1.0f / sizeX;
        samples.invSizeY = 1.0f / sizeY;
        samples.count = count;
        samples.offsetX = offsetX.data();
        samples.offsetY = offsetY.data();
        samples.first = {p.first.bits, p.first.stride, p.first.width, p.first.height};
        samples.second = {p.second.bits, p.second.stride, p.second.width, p.second.height};
        samples.secondWeight = p.level1 == p.level0 ? 0.0f : p.levelWeight;
        const int n = x1 - x0;
        thread_local std::vector<float> sums;
        const std::size_t room = std::size_t(n + 16) / 16 * 16;
        if (sums.size() < 4 * room) sums.resize(4 * room);
        float* blue = sums.data();
        float* green = blue + room;
        float* red = green + room;
        float* alpha = red + room;
        kernels::sumCursorSamples(blue, green, red, alpha, x0, n, py, samples);
        for (int i = 0; i < n; ++i) {
            if (alpha[i] <= 0.0f && red[i] <= 0.0f && green[i] <= 0.0f && blue[i] <= 0.0f) continue;
            const Colour sum{red[i] * (1.0f / 255.0f), green[i] * (1.0f / 255.0f), blue[i] * (1.0f / 255.0f),
                             alpha[i] * (1.0f / 255.0f)};
            over(row + (x0 + i) * 4, sum * (r.alpha * clipAt(float(x0 + i) + 0.5f) / float(count)));
        }
    }
}

}  // namespace qm
