#pragma once
// The encoders' colour conversion: B, G, R, A rows (full-range R′G′B′, alpha ignored) to
// ITU-R BT.709 limited-range Y′CbCr 4:2:0 planes. Each chroma sample sits at the centre of its
// 2 × 2 block of pixels and weighs the 4 × 4 pixels around it by (1 3 3 1) ÷ 8 each way;
// past the picture's edges the edge pixels repeat. Written once with portable SIMD and chosen
// at run time for the processor at hand.
#include <cstddef>
#include <cstdint>

#include "platform/media/pixel_buffer.hpp"

namespace qm {

struct Yuv420Planes {
    std::uint8_t* y = nullptr;  // width × height
    std::uint8_t* u = nullptr;  // Cb, ⌈width ÷ 2⌉ × ⌈height ÷ 2⌉
    std::uint8_t* v = nullptr;  // Cr, the same size
    std::ptrdiff_t yStride = 0;
    std::ptrdiff_t uStride = 0;
    std::ptrdiff_t vStride = 0;
};

// Converts the chroma rows [firstChromaRow, endChromaRow) of a width × height picture (any
// size from 1 × 1) and the luma rows they cover. The picture's own edges bound the filter, so
// bands of one picture converted apart, in any order or side by side, give the same planes as
// the whole at once.
void bgraToYuv420Bt709(const std::uint8_t* bgra, std::size_t bytesPerRow, int width, int height,
                       const Yuv420Planes& out, int firstChromaRow, int endChromaRow);

// The whole picture.
inline void bgraToYuv420Bt709(const std::uint8_t* bgra, std::size_t bytesPerRow, int width, int height,
                              const Yuv420Planes& out) {
    bgraToYuv420Bt709(bgra, bytesPerRow, width, height, out, 0, (height + 1) / 2);
}

// The same from a picture whose rows lie anywhere, in either order of red and blue.
void toYuv420Bt709(const PixelRows& picture, const Yuv420Planes& out, int firstChromaRow, int endChromaRow);

inline void toYuv420Bt709(const PixelRows& picture, const Yuv420Planes& out) {
    toYuv420Bt709(picture, out, 0, (picture.height + 1) / 2);
}

}  // namespace qm
