#pragma once
// A Gaussian blur of a picture on the CPU, for backgrounds that are painted once and then
// reused: three box passes per direction, edges clamped to the picture.
class QImage;

namespace qm {

// Blurs `image` in place with standard deviation `sigma` in pixels; sigma below 0.5 leaves it
// unchanged. The image is converted to premultiplied ARGB32 first when it is not already.
void gaussianBlur(QImage& image, double sigma);

}  // namespace qm
