#pragma once
// Private to the media layer: ownership of FFmpeg objects and error texts. The FFmpeg types
// are only declared here; the library headers are included by the .cpp files alone.
#include <filesystem>
#include <memory>
#include <string>

#include "platform/media/media_error.hpp"

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;
struct SwrContext;

namespace qm::media_detail {

struct InputFormatCloser {
    void operator()(AVFormatContext* context) const;
};
// Frees an output context, closing its file if it is still open.
struct OutputFormatFreer {
    void operator()(AVFormatContext* context) const;
};
struct CodecContextFreer {
    void operator()(AVCodecContext* context) const;
};
struct FrameFreer {
    void operator()(AVFrame* frame) const;
};
struct PacketFreer {
    void operator()(AVPacket* packet) const;
};
struct SwsFreer {
    void operator()(SwsContext* context) const;
};
struct SwrFreer {
    void operator()(SwrContext* context) const;
};

using InputFormatPtr = std::unique_ptr<AVFormatContext, InputFormatCloser>;
using OutputFormatPtr = std::unique_ptr<AVFormatContext, OutputFormatFreer>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextFreer>;
using FramePtr = std::unique_ptr<AVFrame, FrameFreer>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFreer>;
using SwsPtr = std::unique_ptr<SwsContext, SwsFreer>;
using SwrPtr = std::unique_ptr<SwrContext, SwrFreer>;

FramePtr makeFrame();
PacketPtr makePacket();

// FFmpeg's text for an error code ("Invalid data found when processing input").
std::string errorText(int code);

// Quiets the libraries' own logging to errors only; once per process.
void configureLogging();

// Opens a media file for reading and reads its stream information. Throws
// MediaError(cannotOpen) with the path and the reason.
InputFormatPtr openInput(const std::filesystem::path& path);

// Opens a decoder for stream `index` of `format` decoding on `threads` threads of its own (0:
// as many as the machine has). Throws MediaError(decodeFailed).
CodecContextPtr openDecoder(AVFormatContext* format, int index, const std::filesystem::path& path, int threads = 0);

// The decoding of one stream: the file's packets feed `decoder`, those of other streams are
// dropped. `demuxerAtEnd` and `decoderAtEnd` carry over between calls (clear both after a
// seek); `decodeFailure` begins the sentence of a decoding error ("Cannot decode the video of").
struct StreamDecoding {
    AVFormatContext* format;
    AVCodecContext* decoder;
    int streamIndex;
    AVPacket* packet;
    AVFrame* frame;
    bool& demuxerAtEnd;
    bool& decoderAtEnd;
    const std::filesystem::path& path;
    const char* decodeFailure;
    // Read a file cut off early (a crashed take) up to its last whole packet, skipping damaged
    // packets with a note in the log, instead of failing.
    bool keepWhatIsThere = false;
};

// Receives the next decoded frame into `frame`, reading packets as the decoder asks for them;
// false once the stream is drained. Throws MediaError(decodeFailed or readFailed), for a
// damaged or cut-off file only when not asked to keep what is there.
bool decodeNextFrame(const StreamDecoding& stream);

// A MediaError whose sentence is "<what> "<path>": <reason>."
MediaError mediaError(MediaErrorCode code, const std::string& what, const std::filesystem::path& path, int ffmpegError);

// Writes the trailer of an output being written for `target` and closes its file. Throws
// MediaError(writeFailed) naming `target`.
void closeOutput(AVFormatContext* format, const std::filesystem::path& target);

// Flushes the finished file `written` to disk and renames it over `target`. Throws
// MediaError(writeFailed) naming `target` and the system's reason.
void moveIntoPlace(const std::filesystem::path& written, const std::filesystem::path& target);

}  // namespace qm::media_detail
