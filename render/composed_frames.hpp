#pragma once
// The picture of a laid-out video track at each output time, as the preview and the export
// both show the camera: the movie's frame at the source time the track plays there, and in
// the track's empty time (the movie ended before its clip did) its last picture before it.
#include <memory>

#include "core/export/composition.hpp"
#include "platform/media/pixel_buffer.hpp"

namespace qm {

class SequentialFrameReader;

class ComposedFrames {
public:
    explicit ComposedFrames(CompositionTrack track) : track_(std::move(track)) {}

    const CompositionTrack& track() const { return track_; }

    // Reads through `reader`, the movie of the track's file; none before the track shows
    // anything. Throws the reader's errors.
    std::shared_ptr<const PixelBuffer> at(SequentialFrameReader& reader, double outputTime) const;

private:
    CompositionTrack track_;
};

}  // namespace qm
