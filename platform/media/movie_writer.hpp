#pragma once
// Writes a QuickTime (.mov) or MPEG-4 (.mp4) movie: at most one video track (H.264 through
// libx264 or HEVC through libx265, tagged and converted as ITU-R BT.709), at most one AAC
// sound track, and chapters (stored by the MPEG-4 writer as a timed-text chapter track).
// Pictures come in as BGRA, sound as interleaved 32-bit floats.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/media/pixel_buffer.hpp"

namespace qm {

enum class VideoCodec { h264, hevc };
enum class MovieContainer { quickTime, mpeg4 };

struct VideoEncoding {
    VideoCodec codec = VideoCodec::h264;
    int width = 0;   // even, 2 to 16384
    int height = 0;  // even, 2 to 16384
    int frameRate = 30;          // the expected frames per second, for rate control
    int timeScale = 0;           // units per second of presentation times; 0 means frameRate
    std::int64_t averageBitRate = 0;  // bits per second; 0 lets the encoder aim at a quality
    int maxKeyFrameInterval = 0;      // frames; 0 is the encoder's default
    bool allowFrameReordering = false;
    bool realTime = false;       // lowest latency, for live capture
    std::string speedPreset;     // the encoder's speed/quality preset; empty means "veryfast"
    int threads = 0;             // the H.264 encoder's own threads; 0 lets it choose (about 1.5 per
                                 // core). HEVC runs one pool thread per usable core.
    int lookaheadThreads = 0;    // of those, how many share the planning of frame types and
                                 // bit budgets (H.264, not real time); 0 lets it choose

    friend bool operator==(const VideoEncoding&, const VideoEncoding&) = default;
};

struct AudioEncoding {
    int sampleRate = 48000;
    int channels = 2;
    std::int64_t bitRate = 128000;

    friend bool operator==(const AudioEncoding&, const AudioEncoding&) = default;
};

struct MovieChapter {
    double start = 0;  // seconds
    double end = 0;
    std::string title;

    friend bool operator==(const MovieChapter&, const MovieChapter&) = default;
};

struct MovieWriterSettings {
    MovieContainer container = MovieContainer::quickTime;
    std::optional<VideoEncoding> video;
    std::optional<AudioEncoding> audio;
    std::vector<MovieChapter> chapters;
    bool fastStart = false;         // move the index in front of the media data when finishing
    double fragmentInterval = 0;    // seconds; above 0 the movie is written in fragments, so a
                                    // file cut off by a crash stays readable up to its last one
    bool replaceAtomically = true;  // write a temporary sibling and rename it over the target
                                    // when finishing; otherwise write the target directly
    bool keepPartialFile = false;   // a failed finish keeps what reached the file instead of
                                    // removing it (a fragmented recording stays readable)
};

// A picture already converted to the video's colour format and size, made by
// MovieWriter::convertVideoFrame for its appendVideoFrame: the conversion is a good part of
// what taking a picture costs, and made apart it can run on another thread while the encoder
// takes the pictures before it.
class VideoPicture {
public:
    VideoPicture(VideoPicture&&) noexcept;
    VideoPicture& operator=(VideoPicture&&) noexcept;
    ~VideoPicture();

private:
    friend class MovieWriter;
    struct Frame;
    explicit VideoPicture(std::unique_ptr<Frame> frame);
    std::unique_ptr<Frame> frame_;
};

class MovieWriter {
public:
    // Creates the file (or its temporary sibling) and starts the encoders. Throws MediaError
    // (invalidSettings, encodeFailed, writeFailed).
    MovieWriter(const std::filesystem::path& path, const MovieWriterSettings& settings);
    // A writer that was not finished is cancelled.
    ~MovieWriter();
    MovieWriter(const MovieWriter&) = delete;
    MovieWriter& operator=(const MovieWriter&) = delete;

    // Encodes one picture of the video size at `presentationTime` (in units of the time
    // scale), which must be later than the previous one. Throws MediaError.
    void appendVideoFrame(const PixelBuffer& picture, std::int64_t presentationTime);
    void appendVideoFrame(const std::uint8_t* bgra, std::size_t bytesPerRow, std::int64_t presentationTime);
    // The same in two steps. The conversion may run on any thread, beside the other calls;
    // it throws MediaError (invalidSettings for a picture of another size, encodeFailed).
    VideoPicture convertVideoFrame(const PixelBuffer& picture) const;
    // The same from rows that lie anywhere (see PixelRows), read before it returns.
    VideoPicture convertVideoFrame(const PixelRows& picture) const;
    void appendVideoFrame(VideoPicture picture, std::int64_t presentationTime);

    // Encodes interleaved samples (frames × channels values) following those given before.
    // Thread-safe with respect to appendVideoFrame. Throws MediaError.
    void appendAudio(std::span<const float> interleaved);
    // The same, placed at `startFrame` sample frames from the start of the track: a gap
    // after what was written before is filled with silence, and the part of the samples
    // that lies before the end of what was written is dropped.
    void appendAudio(std::span<const float> interleaved, std::int64_t startFrame);

    // Flushes the encoders, completes the file and (when atomic) renames it into place.
    // Throws MediaError; the target is then untouched (atomic) and the partial file removed.
    void finish();

    // Stops without completing the file and removes it. Never throws.
    void cancel();

    // Stops without completing the file and keeps what already reached it: a fragmented
    // movie stays readable up to its last complete fragment. Takes nothing afterwards.
    // Never throws.
    void abandon();

    std::int64_t videoFramesWritten() const;
    std::int64_t audioFramesWritten() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace qm
