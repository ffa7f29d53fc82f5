#include "platform/media/gif_quantizer.hpp"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>

#include "platform/media/media_error.hpp"

#include <omp.h>

extern "C" {
#include <libimagequant.h>
}

namespace qm {

namespace {

struct AttrFreer {
    void operator()(liq_attr* p) const { liq_attr_destroy(p); }
};
struct ImageFreer {
    void operator()(liq_image* p) const { liq_image_destroy(p); }
};
struct ResultFreer {
    void operator()(liq_result* p) const { liq_result_destroy(p); }
};

MediaError quantizeError(const char* what) {
    return MediaError(MediaErrorCode::encodeFailed, std::string("Cannot reduce the colours of a GIF picture: ") + what + ".");
}

std::uint32_t rgbAt(const std::uint8_t* bgra) {
    return 0xFF000000u | (static_cast<std::uint32_t>(bgra[2]) << 16) | (static_cast<std::uint32_t>(bgra[1]) << 8) | bgra[0];
}

int channelDistance(std::uint32_t a, std::uint32_t b) {
    const int dr = std::abs(static_cast<int>((a >> 16) & 0xFF) - static_cast<int>((b >> 16) & 0xFF));
    const int dg = std::abs(static_cast<int>((a >> 8) & 0xFF) - static_cast<int>((b >> 8) & 0xFF));
    const int db = std::abs(static_cast<int>(a & 0xFF) - static_cast<int>(b & 0xFF));
    return std::max({dr, dg, db});
}

int squaredDistance(std::uint32_t a, std::uint32_t b) {
    const int dr = static_cast<int>((a >> 16) & 0xFF) - static_cast<int>((b >> 16) & 0xFF);
    const int dg = static_cast<int>((a >> 8) & 0xFF) - static_cast<int>((b >> 8) & 0xFF);
    const int db = static_cast<int>(a & 0xFF) - static_cast<int>(b & 0xFF);
    return dr * dr + dg * dg + db * db;
}

}  // namespace

GifQuantizer::GifQuantizer(int width, int height) : GifQuantizer(width, height, Options{}) {}

GifQuantizer::GifQuantizer(int width, int height, Options options) : width_(width), height_(height), options_(options) {
    if (width < 1 || height < 1 || width > 65535 || height > 65535)
        throw MediaError(MediaErrorCode::invalidSettings, "A GIF of " + std::to_string(width) + " × " +
                                                              std::to_string(height) + " pixels cannot be written.");
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    stored_.assign(pixels, 0);
    shown_.assign(pixels, 0);
    changed_.assign(pixels, 0);
}

GifQuantizer::~GifQuantizer() = default;

std::optional<IndexedPicture> GifQuantizer::nextPicture(const std::uint8_t* bgra, std::size_t bytesPerRow) {
    // Which pixels changed, and the rectangle around them.
    int left = width_, top = height_, right = -1, bottom = -1;
    for (int y = 0; y < height_; ++y) {
        const std::uint8_t* row = bgra + bytesPerRow * static_cast<std::size_t>(y);
        const std::size_t base = static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
        for (int x = 0; x < width_; ++x) {
            const std::uint32_t colour = rgbAt(row + static_cast<std::size_t>(x) * 4);
            const bool changed = !started_ || channelDistance(colour, stored_[base + static_cast<std::size_t>(x)]) > options_.tolerance;
            changed_[base + static_cast<std::size_t>(x)] = changed ? 1 : 0;
            if (changed) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0) return std::nullopt;
    started_ = true;

    IndexedPicture picture;
    picture.left = left;
    picture.top = top;
    picture.width = right - left + 1;
    picture.height = bottom - top + 1;
    const std::size_t count = static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height);

    // The rectangle as RGBA, unchanged pixels fully transparent so that they neither take
    // palette entries nor receive colours.
    std::vector<std::uint8_t> rgba(count * 4, 0);
    bool anyUnchanged = false;
    for (int y = 0; y < picture.height; ++y) {
        const std::uint8_t* row = bgra + bytesPerRow * static_cast<std::size_t>(top + y);
        for (int x = 0; x < picture.width; ++x) {
            const std::size_t at = static_cast<std::size_t>(top + y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(left + x);
            std::uint8_t* out = rgba.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) + static_cast<std::size_t>(x)) * 4;
            if (!changed_[at]) {
                anyUnchanged = true;
                continue;
            }
            const std::uint8_t* in = row + static_cast<std::size_t>(left + x) * 4;
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            out[3] = 255;
        }
    }

    // The pictures are small and the export has threads of its own: the quantiser's worker
    // threads would mostly wait for each other (setting this affects only this thread).
    omp_set_num_threads(1);
    std::unique_ptr<liq_attr, AttrFreer> attr(liq_attr_create());
    if (!attr) throw std::bad_alloc();
    liq_set_max_colors(attr.get(), 256);
    liq_set_speed(attr.get(), 6);  // within a few dB of the slowest search, at half its time
    std::unique_ptr<liq_image, ImageFreer> image(liq_image_create_rgba(attr.get(), rgba.data(), picture.width, picture.height, 0));
    if (!image) throw quantizeError("the picture was not accepted");
    liq_result* raw = nullptr;
    if (liq_image_quantize(image.get(), attr.get(), &raw) != LIQ_OK || !raw) throw quantizeError("no palette was found");
    std::unique_ptr<liq_result, ResultFreer> result(raw);
    liq_set_dithering_level(result.get(), options_.dithering);
    picture.indices.resize(count);
    if (liq_write_remapped_image(result.get(), image.get(), picture.indices.data(), count) != LIQ_OK)
        throw quantizeError("the picture could not be mapped to its palette");
    const liq_palette* palette = liq_get_palette(result.get());
    if (!palette || palette->count < 1 || palette->count > 256) throw quantizeError("the palette is empty");

    picture.colourCount = static_cast<int>(palette->count);
    std::optional<int> transparent;
    for (unsigned i = 0; i < palette->count; ++i) {
        const liq_color& c = palette->entries[i];
        if (c.a == 0 && !transparent) transparent = static_cast<int>(i);
        picture.palette[i] = c.a == 0 ? 0u
                                      : 0xFF000000u | (static_cast<std::uint32_t>(c.r) << 16) |
                                            (static_cast<std::uint32_t>(c.g) << 8) | c.b;
    }
    if (anyUnchanged) {
        if (!transparent) {
            // No room was left for transparency; take an entry no pixel uses, or add one.
            std::vector<bool> used(static_cast<std::size_t>(picture.colourCount), false);
            for (std::size_t i = 0; i < count; ++i)
                if (rgba[i * 4 + 3] != 0) used[picture.indices[i]] = true;
            for (int i = 0; i < picture.colourCount && !transparent; ++i)
                if (!used[static_cast<std::size_t>(i)]) transparent = i;
            if (!transparent && picture.colourCount < 256) transparent = picture.colourCount++;
            if (!transparent) throw quantizeError("no colour is left for transparency");
            picture.palette[static_cast<std::size_t>(*transparent)] = 0;
        }
        picture.transparentIndex = transparent;
    }

    // Unchanged pixels keep what is shown; changed ones take their palette colour, never the
    // transparent entry.
    for (int y = 0; y < picture.height; ++y) {
        const std::uint8_t* row = bgra + bytesPerRow * static_cast<std::size_t>(top + y);
        for (int x = 0; x < picture.width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) + static_cast<std::size_t>(x);
            const std::size_t at = static_cast<std::size_t>(top + y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(left + x);
            if (!changed_[at]) {
                picture.indices[i] = static_cast<std::uint8_t>(*transparent);
                continue;
            }
            const std::uint32_t source = rgbAt(row + static_cast<std::size_t>(left + x) * 4);
            if (transparent && picture.indices[i] == *transparent) {
                int best = -1, bestDistance = std::numeric_limits<int>::max();
                for (int c = 0; c < picture.colourCount; ++c) {
                    if (c == *transparent) continue;
                    const int d = squaredDistance(source, picture.palette[static_cast<std::size_t>(c)]);
                    if (d < bestDistance) best = c, bestDistance = d;
                }
                if (best < 0) throw quantizeError("the palette has no opaque colour");
                picture.indices[i] = static_cast<std::uint8_t>(best);
            }
            shown_[at] = picture.palette[picture.indices[i]];
            stored_[at] = source;
        }
    }
    return picture;
}

}  // namespace qm
