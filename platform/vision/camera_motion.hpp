#pragma once
// Where a camera picture moves. A camera stands still in front of a still background, and
// what moves in its picture is the person: the frames seen one after another leave a small
// map of the parts whose brightness has changed, and the person's likely place is the area
// that map outlines. Used to cut the person out when no face can be found.
#include <memory>

#include "platform/media/pixel_buffer.hpp"

namespace qm {

class CameraMotion {
public:
    CameraMotion();
    ~CameraMotion();
    CameraMotion(const CameraMotion&) = delete;
    CameraMotion& operator=(const CameraMotion&) = delete;

    // Learns from one BGRA frame of the camera (frames of one camera, in any order; a frame
    // of another size starts again). Frames that cannot be used are passed over.
    void observe(const PixelBuffer& frame);
    // Where the person probably is: a small one-channel map (255 inside, 0 outside) of the
    // picture's proportions. None while too little has moved to tell; once found it stays
    // while the picture holds still, and follows when the person moves elsewhere.
    std::shared_ptr<const PixelBuffer> personRegion() const { return region_; }

private:
    struct State;
    std::unique_ptr<State> state_;
    std::shared_ptr<const PixelBuffer> region_;
};

}  // namespace qm
