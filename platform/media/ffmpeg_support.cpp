#include "platform/media/ffmpeg_support.hpp"

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "core/model/log.hpp"
#include "core/package/file_io.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace qm::media_detail {

namespace {
constexpr std::string_view logCategory = "media";
}  // namespace

void InputFormatCloser::operator()(AVFormatContext* context) const { avformat_close_input(&context); }
void OutputFormatFreer::operator()(AVFormatContext* context) const {
    if (context->pb) avio_closep(&context->pb);
    avformat_free_context(context);
}
void CodecContextFreer::operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
void FrameFreer::operator()(AVFrame* frame) const { av_frame_free(&frame); }
void PacketFreer::operator()(AVPacket* packet) const { av_packet_free(&packet); }
void SwsFreer::operator()(SwsContext* context) const { sws_freeContext(context); }
void SwrFreer::operator()(SwrContext* context) const { swr_free(&context); }

FramePtr makeFrame() {
    FramePtr frame(av_frame_alloc());
    if (!frame) throw std::bad_alloc();
    return frame;
}

PacketPtr makePacket() {
    PacketPtr packet(av_packet_alloc());
    if (!packet) throw std::bad_alloc();
    return packet;
}

std::string errorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

void configureLogging() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_ERROR); });
}

MediaError mediaError(MediaErrorCode code, const std::string& what, const std::filesystem::path& path,
                      int ffmpegError) {
    std::string message = what + " \"" + path.string() + "\"";
    if (ffmpegError < 0) message += ": " + errorText(ffmpegError);
    message += ".";
    return MediaError(code, message);
}

void closeOutput(AVFormatContext* format, const std::filesystem::path& target) {
    int status = av_write_trailer(format);
    if (status < 0) throw mediaError(MediaErrorCode::writeFailed, "Cannot complete", target, status);
    if (format->pb->error < 0) throw mediaError(MediaErrorCode::writeFailed, "Cannot write", target, format->pb->error);
    status = avio_closep(&format->pb);
    if (status < 0) throw mediaError(MediaErrorCode::writeFailed, "Cannot write", target, status);
}

void moveIntoPlace(const std::filesystem::path& written, const std::filesystem::path& target) {
    const int fd = ::open(written.c_str(), O_RDONLY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    if (!synced || ::rename(written.c_str(), target.c_str()) != 0)
        throw MediaError(MediaErrorCode::writeFailed,
                         "Cannot write \"" + target.string() + "\": " + systemErrorText(errno) + ".");
}

InputFormatPtr openInput(const std::filesystem::path& path) {
    configureLogging();
    // A pipe or a device in place of a media file would block or never end.
    try {
        requireRegularFile(path);
    } catch (const FileError& e) {
        throw MediaError(MediaErrorCode::cannotOpen, std::string(e.what()) + ".");
    }
    AVFormatContext* raw = nullptr;
    int status = avformat_open_input(&raw, path.c_str(), nullptr, nullptr);
    if (status < 0) throw mediaError(MediaErrorCode::cannotOpen, "Cannot open", path, status);
    InputFormatPtr format(raw);
    status = avformat_find_stream_info(format.get(), nullptr);
    if (status < 0) throw mediaError(MediaErrorCode::cannotOpen, "Cannot read the streams of", path, status);
    return format;
}

CodecContextPtr openDecoder(AVFormatContext* format, int index, const std::filesystem::path& path, int threads) {
    const AVStream* stream = format->streams[index];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) throw mediaError(MediaErrorCode::decodeFailed, "No decoder for the media of", path, 0);
    CodecContextPtr context(avcodec_alloc_context3(codec));
    if (!context) throw std::bad_alloc();
    int status = avcodec_parameters_to_context(context.get(), stream->codecpar);
    if (status < 0) throw mediaError(MediaErrorCode::decodeFailed, "Cannot set up the decoder for", path, status);
    context->pkt_timebase = stream->time_base;
    context->thread_count = std::max(threads, 0);  // 0: as many as the machine has
    status = avcodec_open2(context.get(), codec, nullptr);
    if (status < 0) throw mediaError(MediaErrorCode::decodeFailed, "Cannot start the decoder for", path, status);
    return context;
}


bool decodeNextFrame(const StreamDecoding& s) {
    // A recording cut off by a crash or a full disk stays usable up to its last whole packet:
    // a damaged packet is skipped and a read that fails ends the stream, each with a note.
    auto note = [&](const std::string& what, int status) {
        logWarning(logCategory, what + " \"" + s.path.string() + "\" (" + errorText(status) + ").");
    };
    for (;;) {
        if (s.decoderAtEnd) return false;
        int status = avcodec_receive_frame(s.decoder, s.frame);
        if (status == 0) return true;
        if (status == AVERROR_EOF) {
            s.decoderAtEnd = true;
            return false;
        }
        if (status == AVERROR_INVALIDDATA && s.keepWhatIsThere) {
            note("A damaged picture or sound block was skipped in", status);
            continue;
        }
        if (status != AVERROR(EAGAIN)) throw mediaError(MediaErrorCode::decodeFailed, s.decodeFailure, s.path, status);
        if (s.demuxerAtEnd) {
            // The decoder was already told the stream ended and has nothing more.
            s.decoderAtEnd = true;
            return false;
        }
        status = av_read_frame(s.format, s.packet);
        if (status < 0 && status != AVERROR_EOF) {
            if (!s.keepWhatIsThere) throw mediaError(MediaErrorCode::readFailed, "Reading stopped early in", s.path, status);
            note("Reading stopped early; what follows is missing from", status);
            status = AVERROR_EOF;
        }
        if (status == AVERROR_EOF) {
            s.demuxerAtEnd = true;
            status = avcodec_send_packet(s.decoder, nullptr);
            if (status < 0 && status != AVERROR_EOF)
                throw mediaError(MediaErrorCode::decodeFailed, s.decodeFailure, s.path, status);
            continue;
        }
        if (s.packet->stream_index == s.streamIndex) {
            status = avcodec_send_packet(s.decoder, s.packet);
            av_packet_unref(s.packet);
            if (status == AVERROR_INVALIDDATA && s.keepWhatIsThere) {
                note("A damaged packet was skipped in", status);
            } else if (status < 0 && status != AVERROR(EAGAIN)) {
                throw mediaError(MediaErrorCode::decodeFailed, s.decodeFailure, s.path, status);
            }
        } else {
            av_packet_unref(s.packet);
        }
    }
}

}  // namespace qm::media_detail
