#pragma once
// A picture in 32-bit BGRA (bytes blue, green, red, alpha in memory, alpha premultiplied),
// rows from the top down. This is what readers hand out and writers take in.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace qm {

struct PixelBuffer {
    int width = 0;
    int height = 0;
    std::size_t bytesPerRow = 0;
    std::vector<std::uint8_t> bytes;

    PixelBuffer() = default;
    // A zeroed picture; rows are padded to a multiple of 64 bytes.
    PixelBuffer(int width, int height)
        : width(width), height(height), bytesPerRow((static_cast<std::size_t>(width) * 4 + 63) / 64 * 64),
          bytes(bytesPerRow * static_cast<std::size_t>(height), 0) {}

    std::uint8_t* row(int y) { return bytes.data() + bytesPerRow * static_cast<std::size_t>(y); }
    const std::uint8_t* row(int y) const { return bytes.data() + bytesPerRow * static_cast<std::size_t>(y); }
    // The four bytes B, G, R, A of one pixel.
    const std::uint8_t* pixel(int x, int y) const { return row(y) + static_cast<std::size_t>(x) * 4; }
};

// A picture of four-byte pixels whose rows lie anywhere (some in one buffer, some in
// another): rows[y] is row y, `width` pixels of B, G, R, A, or R, G, B, A when `redFirst`.
// It only points at the rows; whoever made it keeps them alive while it is used.
struct PixelRows {
    int width = 0;
    int height = 0;
    std::vector<const std::uint8_t*> rows;
    bool redFirst = false;
};

// One decoded video frame: its presentation time in seconds and its picture. The picture is
// shared and never changed after decoding, so a caller may keep it and compare by identity.
struct VideoFrame {
    double time = 0;
    std::shared_ptr<const PixelBuffer> pixels;
};

}  // namespace qm
