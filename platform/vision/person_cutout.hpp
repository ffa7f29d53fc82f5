#pragma once
// Separates a person from the background of a camera picture, given where the face is or
// where the picture moves: a GrabCut at reduced resolution, seeded with the face and the body
// below it (or the moving place) as probable person and the picture's border as background,
// then scaled up with a feathered edge.
#include <memory>

#include "platform/media/pixel_buffer.hpp"
#include "platform/vision/vision_rect.hpp"

namespace qm {

// A one-channel picture: one byte per pixel, rows of `bytesPerRow` bytes from the top down.
// Built as a PixelBuffer whose rows hold `width` bytes (the GPU upload takes it as r8).
std::shared_ptr<PixelBuffer> makeOneChannelPicture(int width, int height);

struct PersonCutoutSettings {
    int workWidth = 320;  // the GrabCut runs at this width (never wider than the picture)
    int iterations = 2;
    double featherFraction = 0.006;  // softness of the edge, a fraction of the picture width
};

// The person mask of a BGRA picture at the picture's size: 255 on the person, 0 on the
// background, soft in between. `face` is in the picture's pixels.
std::shared_ptr<const PixelBuffer> cutOutPerson(const PixelBuffer& picture, const ImageRect& face,
                                                const PersonCutoutSettings& settings);
// The same, seeded with `region` (a one-channel map of any size in the picture's proportions,
// non-zero where the person probably is), as CameraMotion gives it. None when the cut keeps
// almost nothing.
std::shared_ptr<const PixelBuffer> cutOutPersonWithin(const PixelBuffer& picture, const PixelBuffer& region,
                                                      const PersonCutoutSettings& settings);

}  // namespace qm
