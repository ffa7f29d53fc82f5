#pragma once
// Small grey copies of pictures, for telling how much a screen changed between two frames,
// and the area-averaging scaler behind them.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/media/pixel_buffer.hpp"

namespace qm {

// One byte of grey per pixel, rows of `width` bytes.
struct GreyThumbnail {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bytes;
};

// The whole picture squeezed into width × height (its aspect is not kept), each thumbnail
// pixel the average grey of the picture pixels it covers; a picture without pixels gives a
// zero-filled thumbnail.
GreyThumbnail makeGreyThumbnail(const PixelBuffer& picture, int width, int height);

// The mean absolute difference of two thumbnails' grey bytes, from 0 to 1; 1 when their
// sizes differ or one of them is empty.
double thumbnailDifference(const GreyThumbnail& a, const GreyThumbnail& b);

// The picture scaled down by area averaging so that it fits in maxWidth × maxHeight with
// its aspect kept (at least one pixel each way); pictures that already fit come back as
// they are.
std::shared_ptr<const PixelBuffer> scaledToFit(const std::shared_ptr<const PixelBuffer>& picture, int maxWidth,
                                               int maxHeight);

}  // namespace qm
