#pragma once
// Fits a picture into another size: scaled (bilinear) to fit inside, aspect kept, centred,
// black around it. Used when a recorded window changes size or a display is larger than the
// encoder takes.
#include "platform/media/pixel_buffer.hpp"

namespace qm {

PixelBuffer fitPicture(const PixelBuffer& source, int width, int height);

}  // namespace qm
