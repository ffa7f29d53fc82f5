#include "platform/media/yuv_conversion.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

extern "C" {
#include <libswscale/swscale.h>
}

namespace qm {
namespace {

struct Planes {
    int width = 0, height = 0;
    std::vector<std::uint8_t> y, u, v;

    Planes(int w, int h)
        : width(w), height(h), y(std::size_t(w) * h), u(std::size_t(chromaWidth()) * chromaHeight()), v(u.size()) {}
    int chromaWidth() const { return (width + 1) / 2; }
    int chromaHeight() const { return (height + 1) / 2; }
    Yuv420Planes view() {
        return {y.data(), u.data(), v.data(), width, chromaWidth(), chromaWidth()};
    }
};

// A picture of B, G, R, A rows with some padding at each row's end.
struct Picture {
    int width = 0, height = 0;
    std::size_t bytesPerRow = 0;
    std::vector<std::uint8_t> bytes;
    Picture(int w, int h) : width(w), height(h), bytesPerRow(std::size_t(w) * 4 + 12), bytes(bytesPerRow * h, 0xEE) {}
    std::uint8_t* at(int x, int y) { return bytes.data() + bytesPerRow * y + 4 * std::size_t(x); }
    void set(int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        std::uint8_t* p = at(x, y);
        p[0] = b, p[1] = g, p[2] = r, p[3] = 255;
    }
};

// The same conversion by the library's scaler, set up as the movie writer set it up before:
// the reference these planes are checked against.
Planes referencePlanes(const Picture& picture) {
    Planes out(picture.width, picture.height);
    std::unique_ptr<SwsContext, void (*)(SwsContext*)> scaler(
        sws_getContext(picture.width, picture.height, AV_PIX_FMT_BGRA, picture.width, picture.height, AV_PIX_FMT_YUV420P,
                       SWS_BILINEAR | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INP, nullptr, nullptr, nullptr),
        sws_freeContext);
    EXPECT_TRUE(scaler);
    if (!scaler) return out;
    sws_setColorspaceDetails(scaler.get(), sws_getCoefficients(SWS_CS_DEFAULT), 1, sws_getCoefficients(SWS_CS_ITU709), 0,
                             0, 1 << 16, 1 << 16);
    const std::uint8_t* source[4] = {picture.bytes.data(), nullptr, nullptr, nullptr};
    const int sourceStride[4] = {static_cast<int>(picture.bytesPerRow), 0, 0, 0};
    std::uint8_t* target[4] = {out.y.data(), out.u.data(), out.v.data(), nullptr};
    const int targetStride[4] = {out.width, out.chromaWidth(), out.chromaWidth(), 0};
    sws_scale(scaler.get(), source, sourceStride, 0, picture.height, target, targetStride);
    return out;
}

// The largest difference between two planes, and where it is.
struct Difference {
    int largest = 0;
    std::string where;
};

Difference compare(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int width, const char* plane) {
    Difference d;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const int diff = std::abs(int(a[i]) - int(b[i]));
        if (diff > d.largest) {
            d.largest = diff;
            d.where = std::string(plane) + " at " + std::to_string(i % width) + "," + std::to_string(i / width) + ": " +
                      std::to_string(a[i]) + " against " + std::to_string(b[i]);
        }
    }
    return d;
}

using Painter = void (*)(Picture&);

struct Fixture {
    const char* name;
    Painter paint;
};

const Fixture fixtures[] = {
    {"random pixels", [](Picture& p) {
         std::mt19937 random(7);
         for (int y = 0; y < p.height; ++y)
             for (int x = 0; x < p.width; ++x)
                 p.set(x, y, std::uint8_t(random()), std::uint8_t(random()), std::uint8_t(random()));
     }},
    {"primaries, black and white in a grid of single pixels", [](Picture& p) {
         const std::uint8_t colours[8][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255},
                                             {0, 0, 0},   {255, 255, 0}, {0, 255, 255}, {255, 0, 255}};
         for (int y = 0; y < p.height; ++y)
             for (int x = 0; x < p.width; ++x) {
                 const auto* c = colours[(x * 3 + y * 5) % 8];
                 p.set(x, y, c[0], c[1], c[2]);
             }
     }},
    {"black and white checkerboard", [](Picture& p) {
         for (int y = 0; y < p.height; ++y)
             for (int x = 0; x < p.width; ++x) {
                 const std::uint8_t c = (x + y) % 2 ? 255 : 0;
                 p.set(x, y, c, c, c);
             }
     }},
    {"saturated blocks with hard edges at odd places", [](Picture& p) {
         for (int y = 0; y < p.height; ++y)
             for (int x = 0; x < p.width; ++x) {
                 const bool left = x * 3 < p.width, top = y * 5 < p.height * 2;
                 p.set(x, y, left ? 255 : 0, top ? 255 : 0, left == top ? 255 : 0);
             }
     }},
    {"gradients", [](Picture& p) {
         for (int y = 0; y < p.height; ++y)
             for (int x = 0; x < p.width; ++x)
                 p.set(x, y, std::uint8_t(x * 255 / std::max(p.width - 1, 1)), std::uint8_t(y * 255 / std::max(p.height - 1, 1)),
                       std::uint8_t((x + y) * 7));
     }},
};

struct Size {
    int width, height;
};

Planes converted(const Picture& picture) {
    Planes planes(picture.width, picture.height);
    bgraToYuv420Bt709(picture.bytes.data(), picture.bytesPerRow, picture.width, picture.height, planes.view());
    return planes;
}

// Every plane within one code value of the scaler's: the two round their intermediate sums
// differently (the scaler keeps each pixel's full-width chroma to 1/64 of a level and filters
// it in two passes; this conversion filters R, G and B and rounds once), and their
// fixed-point matrices differ in the last bit.
void expectNearTheScaler(const Picture& picture) {
    const Planes planes = converted(picture);
    const Planes reference = referencePlanes(picture);
    for (const Difference& d : {compare(planes.y, reference.y, planes.width, "Y"),
                                compare(planes.u, reference.u, planes.chromaWidth(), "Cb"),
                                compare(planes.v, reference.v, planes.chromaWidth(), "Cr")}) {
        EXPECT_LE(d.largest, 1) << d.where;
    }
}

TEST(YuvConversion, MatchesTheLibraryScalerWithinOneLevel) {
    // Even sizes of 8 or more, most widths not a whole number of vectors.
    for (const Fixture& fixture : fixtures) {
        for (const Size size : {Size{8, 8}, Size{34, 18}, Size{64, 36}, Size{130, 70}, Size{322, 270}}) {
            SCOPED_TRACE(std::string(fixture.name) + ", " + std::to_string(size.width) + " x " + std::to_string(size.height));
            Picture picture(size.width, size.height);
            fixture.paint(picture);
            expectNearTheScaler(picture);
        }
    }
}

TEST(YuvConversion, OddAndTinyPicturesConvertAsWithTheirEdgesRepeated) {
    // Past a picture's last row and column the filter repeats them, so an odd or tiny picture
    // converts exactly as the same picture grown to an even size of at least 8 by repeating
    // its edges, cropped. (The scaler itself stretches its chroma grid over odd sizes and
    // shortens its filter on pictures of under 8 rows or columns, so it is compared on the
    // grown picture.)
    for (const Fixture& fixture : fixtures) {
        for (const Size size : {Size{1, 1}, Size{2, 2}, Size{4, 2}, Size{3, 5}, Size{5, 3}, Size{17, 9}, Size{63, 37},
                                Size{131, 71}}) {
            SCOPED_TRACE(std::string(fixture.name) + ", " + std::to_string(size.width) + " x " + std::to_string(size.height));
            Picture picture(size.width, size.height);
            fixture.paint(picture);
            Picture grown(std::max(8, (size.width + 1) & ~1), std::max(8, (size.height + 1) & ~1));
            for (int y = 0; y < grown.height; ++y)
                for (int x = 0; x < grown.width; ++x)
                    std::copy_n(picture.at(std::min(x, size.width - 1), std::min(y, size.height - 1)), 4, grown.at(x, y));
            expectNearTheScaler(grown);
            const Planes small = converted(picture), large = converted(grown);
            auto cropped = [](const std::vector<std::uint8_t>& plane, int stride, int width, int height) {
                std::vector<std::uint8_t> out;
                for (int y = 0; y < height; ++y) out.insert(out.end(), plane.begin() + stride * y, plane.begin() + stride * y + width);
                return out;
            };
            EXPECT_EQ(small.y, cropped(large.y, large.width, small.width, small.height));
            EXPECT_EQ(small.u, cropped(large.u, large.chromaWidth(), small.chromaWidth(), small.chromaHeight()));
            EXPECT_EQ(small.v, cropped(large.v, large.chromaWidth(), small.chromaWidth(), small.chromaHeight()));
        }
    }
}

TEST(YuvConversion, BandsGiveTheWholePictureExactly) {
    // Bands filter across their seams from the picture's own rows, so any split of the chroma
    // rows gives the same planes; rows outside the bands are left alone.
    Picture picture(63, 37);
    fixtures[0].paint(picture);
    const Planes whole = converted(picture);
    for (const std::vector<int>& cuts : {std::vector<int>{0, 19}, {0, 1, 19}, {0, 7, 8, 18, 19}, {0, 10, 19}}) {
        Planes banded(63, 37);
        for (std::size_t b = cuts.size() - 1; b-- > 0;) {
            bgraToYuv420Bt709(picture.bytes.data(), picture.bytesPerRow, 63, 37, banded.view(), cuts[b], cuts[b + 1]);
        }
        EXPECT_EQ(banded.y, whole.y);
        EXPECT_EQ(banded.u, whole.u);
        EXPECT_EQ(banded.v, whole.v);
    }
    Planes partial(63, 37);
    bgraToYuv420Bt709(picture.bytes.data(), picture.bytesPerRow, 63, 37, partial.view(), 5, 9);
    for (int y = 0; y < 37; ++y) {
        const bool inside = y >= 10 && y < 18;
        EXPECT_EQ(std::equal(partial.y.begin() + 63 * y, partial.y.begin() + 63 * (y + 1), whole.y.begin() + 63 * y),
                  inside)
            << "luma row " << y;
    }
}

TEST(YuvConversion, RowsFromAnywhereInEitherOrderGiveTheSamePlanes) {
    // Rows in red-first order, taken in turn from two copies of the picture (as a frame whose
    // rows are partly its background's and partly drawn again), against the picture itself.
    for (const Size size : {Size{63, 37}, Size{64, 2}, Size{1, 1}, Size{17, 5}}) {
        for (const Fixture& fixture : fixtures) {
            SCOPED_TRACE(fixture.name);
            Picture picture(size.width, size.height);
            fixture.paint(picture);
            std::vector<std::uint8_t> swapped[2];
            PixelRows rows{size.width, size.height, {}, true};
            for (auto& copy : swapped) {
                copy = picture.bytes;
                for (std::size_t i = 0; i + 3 < copy.size(); i += 4) std::swap(copy[i], copy[i + 2]);
            }
            for (int y = 0; y < size.height; ++y) rows.rows.push_back(swapped[(y / 3) % 2].data() + picture.bytesPerRow * y);
            Planes planes(size.width, size.height);
            toYuv420Bt709(rows, planes.view());
            const Planes whole = converted(picture);
            EXPECT_EQ(planes.y, whole.y);
            EXPECT_EQ(planes.u, whole.u);
            EXPECT_EQ(planes.v, whole.v);
        }
    }
}

}  // namespace
}  // namespace qm
