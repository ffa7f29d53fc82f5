#include "render/composed_frames.hpp"

#include "platform/media/sequential_frame_reader.hpp"

namespace qm {

std::shared_ptr<const PixelBuffer> ComposedFrames::at(SequentialFrameReader& reader, double outputTime) const {
    const auto source = track_.pictureTimeAt(outputTime);
    if (!source) return nullptr;
    auto frame = reader.frameAtOrBefore(*source);
    return frame ? frame->pixels : nullptr;
}

}  // namespace qm
