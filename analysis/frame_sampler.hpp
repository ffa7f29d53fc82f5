#pragma once
// Still pictures of a movie at chosen times, each the frame on screen at that time, upright,
// optionally scaled down to fit a size. Frames that cannot be decoded are skipped silently.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/model/geometry.hpp"
#include "platform/media/pixel_buffer.hpp"
#include "core/model/cancellation.hpp"

namespace qm {

class FrameSampler {
public:
    // Receives the requested time and its picture; returns false to stop.
    using Body = std::function<bool(double time, const std::shared_ptr<const PixelBuffer>& image)>;

    // How far past the movie's end a time may lie and still get the last frame.
    static constexpr double tolerance = 1.0 / 30.0;

    explicit FrameSampler(std::filesystem::path url) : url_(std::move(url)) {}
    const std::filesystem::path& url() const { return url_; }

    // Calls `body` for each time, in the order given, that yields a picture. Tests the
    // cancellation check before each time (throwing CancellationError). An error thrown by
    // the body propagates at once. A movie that cannot be opened yields no picture.
    void frames(const std::vector<double>& times, const std::optional<Size2>& maxSize, const Body& body,
                const CancellationCheck& isCancelled = {}) const;

    // The movie's length in seconds; 0 when it cannot be read. Never throws.
    double duration() const;

private:
    std::filesystem::path url_;
};

}  // namespace qm
