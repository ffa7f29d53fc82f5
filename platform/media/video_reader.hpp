#pragma once
// Decodes the first video stream of a movie, in presentation order, to BGRA pictures.
#include <filesystem>
#include <memory>
#include <optional>

#include "platform/media/pixel_buffer.hpp"

namespace qm {

// A decoded frame whose picture is still in the decoder's format, so that frames nobody
// looks at cost no conversion. VideoReader::convert() makes the BGRA picture.
struct DecodedVideoFrame {
    double time = 0;
    std::shared_ptr<const void> picture;  // owned by the media layer; null for a frame without one
};

class VideoReader {
public:
    // Opens the file and its first video stream; decoding starts with the first call to
    // nextFrame(). `decoderThreads` as for openDecoder: each of the decoder's threads holds
    // pictures of its own. Throws MediaError: cannotOpen, noVideoTrack or decodeFailed.
    explicit VideoReader(const std::filesystem::path& path, int decoderThreads = 0);
    ~VideoReader();
    VideoReader(const VideoReader&) = delete;
    VideoReader& operator=(const VideoReader&) = delete;

    int width() const;
    int height() const;
    // The video stream's length in seconds (the file's when the stream gives none).
    double duration() const;

    // The next frame in presentation order, or none at the end of the stream. Throws
    // MediaError (readFailed, decodeFailed) when the file cannot be read to its end.
    std::optional<VideoFrame> nextFrame();

    // The same as nextFrame() without converting the picture.
    std::optional<DecodedVideoFrame> nextDecodedFrame();
    // The BGRA picture of a frame this reader decoded. Throws MediaError (decodeFailed).
    VideoFrame convert(const DecodedVideoFrame& frame);

    // Restarts reading so that the next frame returned is the one on screen at `time`
    // (the last frame not after it; the first frame when `time` lies before every frame),
    // followed by every later frame. Throws MediaError.
    void seek(double time);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace qm
