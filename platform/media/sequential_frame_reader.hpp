#pragma once
// Hands out the decoded frame of a movie that is on screen at a given time, for callers
// that walk forward in small steps (the export reads the screen and camera recordings once
// per output frame). Decodes strictly in order, keeps only the current frame and the one
// after it, and starts decoding anew 2.5 s before the requested time whenever the caller
// steps backwards or jumps more than a second ahead. Only frames that are handed out are
// converted to BGRA, so a caller taking fewer frames a second than the movie has pays for
// the decoding alone of the others. One caller at a time.
#include <filesystem>
#include <memory>
#include <optional>

#include "platform/media/pixel_buffer.hpp"
#include "platform/media/video_reader.hpp"

namespace qm {

class SequentialFrameReader {
public:
    // Opens the movie; decoding starts with the first request. Throws MediaError: code
    // noVideoTrack ("The recording has no video track.") for a movie without video, and the
    // reader's own when the file cannot be opened. `decoderThreads` as for VideoReader.
    explicit SequentialFrameReader(const std::filesystem::path& url, int decoderThreads = 0);
    ~SequentialFrameReader();
    SequentialFrameReader(const SequentialFrameReader&) = delete;
    SequentialFrameReader& operator=(const SequentialFrameReader&) = delete;

    // The last frame whose time is at or before `time` (the first frame decoded when `time`
    // lies before it). An unchanged frame is the same picture object as before. Past the end
    // the last frame keeps coming back. None only when the movie yields no frame at all.
    // Throws the media layer's error when decoding cannot start or fails.
    std::optional<VideoFrame> frameAtOrBefore(double time);

    // Stops the running decoder: requests that need no restart get no newly decoded frames.
    void cancel();

    double duration() const { return duration_; }

    // How often decoding was started, and from which time the last start was (for checks).
    int startCount() const { return starts_; }
    double lastStartTime() const { return lastStart_; }
    // How many pictures were converted to BGRA (for checks).
    int conversionCount() const { return conversions_; }

private:
    void restart(double time);
    std::optional<DecodedVideoFrame> readFrame();

    std::unique_ptr<VideoReader> reader_;
    bool running_ = false;  // a decoder was started and not cancelled
    bool started_ = false;  // some decoder was started since opening
    std::optional<DecodedVideoFrame> current_;
    std::optional<DecodedVideoFrame> next_;
    std::optional<VideoFrame> converted_;  // current_'s picture, once it was handed out
    bool exhausted_ = false;
    double duration_ = 0;
    int starts_ = 0;
    int conversions_ = 0;
    double lastStart_ = 0;
};

}  // namespace qm
