#pragma once
// What a media file holds: its streams, their codecs, sizes, rates, lengths and colour tags,
// and its chapters. Used to check written files and to describe files before reading them.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qm {

struct VideoStreamInfo {
    std::string codecName;     // "h264", "hevc", "gif", ...
    std::string codecTag;      // the container's four-character code ("avc1", "hvc1"), or empty
    int width = 0;
    int height = 0;
    double frameRate = 0;      // average frames per second, 0 when unknown
    std::int64_t frameCount = 0;
    double duration = 0;       // seconds
    std::string pixelFormat;   // "yuv420p", ...
    std::string colorPrimaries;  // "bt709", "unknown", ...
    std::string colorTransfer;
    std::string colorMatrix;
    std::string colorRange;    // "tv" (limited) or "pc" (full)
    std::int64_t bitRate = 0;  // bits per second, 0 when unknown
    bool hasFrameReordering = false;  // B-frames in use (decode order differs from display order)

    friend bool operator==(const VideoStreamInfo&, const VideoStreamInfo&) = default;
};

struct AudioStreamInfo {
    std::string codecName;  // "aac", "pcm_f32be", ...
    int sampleRate = 0;
    int channels = 0;
    double duration = 0;
    std::int64_t bitRate = 0;

    friend bool operator==(const AudioStreamInfo&, const AudioStreamInfo&) = default;
};

struct ChapterInfo {
    double start = 0;
    double end = 0;
    std::string title;

    friend bool operator==(const ChapterInfo&, const ChapterInfo&) = default;
};

struct MediaInfo {
    std::string formatName;  // the demuxer's name, e.g. "mov,mp4,m4a,3gp,3g2,mj2"
    double duration = 0;     // of the whole file, seconds
    std::optional<VideoStreamInfo> video;  // the first video stream
    std::vector<AudioStreamInfo> audio;    // every audio stream, in file order
    int textStreams = 0;                   // timed-text streams (a chapter track is one)
    std::vector<ChapterInfo> chapters;
};

// Reads the file's description. The frame count comes from the container's index when it
// has one, otherwise the video packets are counted. Throws MediaError.
MediaInfo probeMedia(const std::filesystem::path& path);

}  // namespace qm
