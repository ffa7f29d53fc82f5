#include "analysis/frame_sampler.hpp"

#include <cmath>

#include "analysis/grey_thumbnail.hpp"
#include "platform/media/video_reader.hpp"
#include "platform/media/sequential_frame_reader.hpp"

namespace qm {

void FrameSampler::frames(const std::vector<double>& times, const std::optional<Size2>& maxSize, const Body& body,
                          const CancellationCheck& isCancelled) const {
    if (times.empty()) return;
    std::unique_ptr<SequentialFrameReader> reader;
    try {
        reader = std::make_unique<SequentialFrameReader>(url_);
    } catch (const std::exception&) {
        reader.reset();  // every time fails below
    }
    for (const double t : times) {
        throwIfCancelled(isCancelled);
        if (!reader || !std::isfinite(t) || t > reader->duration() + tolerance) continue;
        std::shared_ptr<const PixelBuffer> image;
        try {
            // A hair later than t, so that a frame stamped exactly at t is the one shown.
            if (auto frame = reader->frameAtOrBefore(t + 1e-6)) image = frame->pixels;
        } catch (const std::exception&) {
            // A frame that cannot be decoded is skipped; reading restarts at the next time.
            try {
                reader = std::make_unique<SequentialFrameReader>(url_);
            } catch (const std::exception&) {
                reader.reset();
            }
            continue;
        }
        if (!image) continue;
        if (maxSize) {
            image = scaledToFit(image, static_cast<int>(std::floor(maxSize->width)),
                                static_cast<int>(std::floor(maxSize->height)));
        }
        if (!body(t, image)) return;
    }
    if (reader) reader->cancel();
}

double FrameSampler::duration() const {
    try {
        VideoReader reader(url_);
        const double d = reader.duration();
        return std::isfinite(d) && d > 0 ? d : 0;
    } catch (...) {
        return 0;
    }
}

}  // namespace qm
