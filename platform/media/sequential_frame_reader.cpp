#include "platform/media/sequential_frame_reader.hpp"

#include "platform/media/media_error.hpp"
#include "platform/media/video_reader.hpp"

namespace qm {

namespace {

constexpr double kLeadIn = 2.5;       // seconds decoded before a restart's target
constexpr double kBackTolerance = 0.0001;
constexpr double kJumpAhead = 1.0;

}  // namespace

SequentialFrameReader::SequentialFrameReader(const std::filesystem::path& url, int decoderThreads) {
    try {
        reader_ = std::make_unique<VideoReader>(url, decoderThreads);
    } catch (const MediaError& error) {
        if (error.code == MediaErrorCode::noVideoTrack) throw MediaError(MediaErrorCode::noVideoTrack, "The recording has no video track.");
        throw;
    }
    duration_ = reader_->duration();
}

SequentialFrameReader::~SequentialFrameReader() = default;

void SequentialFrameReader::restart(double time) {
    running_ = false;
    current_.reset();
    next_.reset();
    converted_.reset();
    exhausted_ = false;
    const double start = time - kLeadIn > 0 ? time - kLeadIn : 0.0;
    reader_->seek(start);
    running_ = true;
    started_ = true;
    ++starts_;
    lastStart_ = start;
}

std::optional<DecodedVideoFrame> SequentialFrameReader::readFrame() {
    if (!running_ || exhausted_) return std::nullopt;
    std::optional<DecodedVideoFrame> frame = reader_->nextDecodedFrame();
    while (frame && !frame->picture) frame = reader_->nextDecodedFrame();
    if (!frame) exhausted_ = true;
    return frame;
}

std::optional<VideoFrame> SequentialFrameReader::frameAtOrBefore(double time) {
    bool restartNeeded = !started_;
    if (current_) {
        const double reference = next_ ? next_->time : current_->time;
        if (time < current_->time - kBackTolerance || time > reference + kJumpAhead) restartNeeded = true;
    }
    if (restartNeeded) restart(time);
    if (!current_) current_ = readFrame();
    if (!next_) next_ = readFrame();
    while (next_ && time >= next_->time) {
        current_ = std::move(next_);
        converted_.reset();
        next_ = readFrame();
    }
    if (!current_) return std::nullopt;
    if (!converted_) {
        converted_ = reader_->convert(*current_);
        ++conversions_;
    }
    return converted_;
}

void SequentialFrameReader::cancel() { running_ = false; }

}  // namespace qm
