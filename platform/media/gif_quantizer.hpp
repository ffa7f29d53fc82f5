#pragma once
// Turns the rendered frames of an animation into the pictures of a GIF. Each picture holds
// only the rectangle around the pixels that changed since they were last stored, with a
// palette of up to 256 colours chosen for those pixels and dithered where they have more;
// pixels inside the rectangle that did not change are transparent, so they keep exactly
// what the GIF already shows and a still area neither shimmers nor costs bytes.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/media/gif_writer.hpp"

namespace qm {

class GifQuantizer {
public:
    struct Options {
        // A pixel counts as changed when one of its channels moved further than this (0–255)
        // from the colour it had when it was last stored. One level hides decoder noise in
        // still areas; more leaves faint edges of earlier pictures visible on flat colour.
        int tolerance = 1;
        // Error diffusion, 0 (none) to 1 (full).
        float dithering = 1.0f;
    };

    // Throws MediaError (invalidSettings) for a size a GIF cannot have.
    GifQuantizer(int width, int height);
    GifQuantizer(int width, int height, Options options);
    ~GifQuantizer();
    GifQuantizer(const GifQuantizer&) = delete;
    GifQuantizer& operator=(const GifQuantizer&) = delete;

    // The picture that brings the GIF from what it shows to `bgra` (width × height pixels,
    // bytes blue, green, red, alpha; alpha is ignored; rows `bytesPerRow` apart), or none
    // when no pixel changed. The first frame is always a whole picture. Throws MediaError
    // (encodeFailed) when the colours cannot be reduced.
    std::optional<IndexedPicture> nextPicture(const std::uint8_t* bgra, std::size_t bytesPerRow);

    // What the GIF shows after the pictures handed out so far, one 0xFFRRGGBB per pixel,
    // rows from the top down (all zero before the first).
    const std::vector<std::uint32_t>& shown() const { return shown_; }

    int width() const { return width_; }
    int height() const { return height_; }

private:
    int width_;
    int height_;
    Options options_;
    bool started_ = false;
    std::vector<std::uint32_t> stored_;  // each pixel's source colour when it was last stored
    std::vector<std::uint32_t> shown_;
    std::vector<std::uint8_t> changed_;
};

}  // namespace qm
