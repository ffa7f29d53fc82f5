#include "platform/media/video_reader.hpp"

#include <algorithm>
#include <cmath>

#include "platform/media/ffmpeg_support.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace qm {

using namespace media_detail;

struct VideoReader::State {
    std::filesystem::path path;
    InputFormatPtr format;
    CodecContextPtr decoder;
    int streamIndex = -1;
    PacketPtr packet = makePacket();
    FramePtr frame = makeFrame();
    SwsPtr scaler;
    // Pictures handed out before; one nobody else holds any more is filled again instead of
    // a fresh, zeroed one.
    std::vector<std::shared_ptr<PixelBuffer>> pictures;
    bool demuxerAtEnd = false;
    bool decoderAtEnd = false;
    double lastTime = -1;
    double lastDuration = 0;
    // After a seek: frames before this time are held back until the one on screen is known.
    std::optional<double> seekTarget;
    std::optional<DecodedVideoFrame> held;     // the newest frame not after the seek target
    std::optional<DecodedVideoFrame> queued;   // a frame decoded ahead, to hand out next

    // Decodes the next raw frame into `frame`; false at the end of the stream.
    bool decodeNext();
    // Takes the decoded frame out of `frame` with its presentation time.
    DecodedVideoFrame take();
    VideoFrame convert(AVFrame* picture, double time);
    std::shared_ptr<PixelBuffer> freePicture(int width, int height);
};

std::shared_ptr<PixelBuffer> VideoReader::State::freePicture(int width, int height) {
    // Kept: the pictures a consumer may hold at once (a queue of a few frames, the one on
    // screen, a texture's source) and a spare.
    constexpr std::size_t kept = 8;
    for (auto& picture : pictures) {
        // Only this list holds it, so no other thread can reach it.
        if (picture.use_count() == 1 && picture->width == width && picture->height == height) return picture;
    }
    auto picture = std::make_shared<PixelBuffer>(width, height);
    if (pictures.size() < kept) {
        pictures.push_back(picture);
    } else {
        // All held elsewhere: replace the first of another size, or hand this one out unkept.
        for (auto& old : pictures) {
            if (old.use_count() == 1) {
                old = picture;
                break;
            }
        }
    }
    return picture;
}

bool VideoReader::State::decodeNext() {
    return decodeNextFrame({format.get(), decoder.get(), streamIndex, packet.get(), frame.get(), demuxerAtEnd, decoderAtEnd,
                            path, "Cannot decode the video of", true});
}

namespace {

int swsColorspace(AVColorSpace space, int height) {
    switch (space) {
    case AVCOL_SPC_BT709: return SWS_CS_ITU709;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M: return SWS_CS_ITU601;
    case AVCOL_SPC_SMPTE240M: return SWS_CS_SMPTE240M;
    case AVCOL_SPC_FCC: return SWS_CS_FCC;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL: return SWS_CS_BT2020;
    default: return height >= 720 ? SWS_CS_ITU709 : SWS_CS_ITU601;  // the usual guess for untagged video
    }
}

bool isFullRangeFormat(AVPixelFormat format) {
    return format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ422P || format == AV_PIX_FMT_YUVJ444P ||
           format == AV_PIX_FMT_YUVJ440P;
}

}  // namespace

VideoFrame VideoReader::State::convert(AVFrame* picture, double time) {
    const int width = picture->width;
    const int height = picture->height;
    const auto source = static_cast<AVPixelFormat>(picture->format);
    // The fast conversion: exact rounding costs five times as long for differences of a
    // level or two, well below what the encoder changes.
    scaler.reset(sws_getCachedContext(scaler.release(), width, height, source, width, height, AV_PIX_FMT_BGRA,
                                      SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!scaler) throw mediaError(MediaErrorCode::decodeFailed, "Cannot convert the pictures of", path, 0);
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(source);
    if (descriptor && !(descriptor->flags & AV_PIX_FMT_FLAG_RGB)) {
        const int* coefficients = sws_getCoefficients(swsColorspace(picture->colorspace, height));
        const int fullRange = picture->color_range == AVCOL_RANGE_JPEG || isFullRangeFormat(source) ? 1 : 0;
        sws_setColorspaceDetails(scaler.get(), coefficients, fullRange, sws_getCoefficients(SWS_CS_DEFAULT), 1, 0,
                                 1 << 16, 1 << 16);
    }
    std::shared_ptr<PixelBuffer> pixels = freePicture(width, height);
    std::uint8_t* destination[4] = {pixels->bytes.data(), nullptr, nullptr, nullptr};
    const int destinationStride[4] = {static_cast<int>(pixels->bytesPerRow), 0, 0, 0};
    sws_scale(scaler.get(), picture->data, picture->linesize, 0, height, destination, destinationStride);
    return VideoFrame{time, std::move(pixels)};
}

DecodedVideoFrame VideoReader::State::take() {
    const AVRational base = format->streams[streamIndex]->time_base;
    double time;
    if (frame->best_effort_timestamp != AV_NOPTS_VALUE)
        time = static_cast<double>(frame->best_effort_timestamp) * av_q2d(base);
    else
        time = lastTime < 0 ? 0 : lastTime + lastDuration;
    if (frame->pkt_duration > 0) lastDuration = static_cast<double>(frame->pkt_duration) * av_q2d(base);
    lastTime = time;
    FramePtr picture = makeFrame();
    av_frame_move_ref(picture.get(), frame.get());
    std::shared_ptr<const void> held(picture.get(), [](const void* p) {
        AVFrame* f = static_cast<AVFrame*>(const_cast<void*>(p));
        av_frame_free(&f);
    });
    picture.release();  // now owned by `held`
    return DecodedVideoFrame{time, std::move(held)};
}

VideoReader::VideoReader(const std::filesystem::path& path, int decoderThreads) : state_(std::make_unique<State>()) {
    state_->path = path;
    state_->format = openInput(path);
    for (unsigned i = 0; i < state_->format->nb_streams; ++i) {
        const AVStream* stream = state_->format->streams[i];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            state_->streamIndex = static_cast<int>(i);
            break;
        }
    }
    if (state_->streamIndex < 0)
        throw MediaError(MediaErrorCode::noVideoTrack, "\"" + path.string() + "\" has no video track.");
    for (unsigned i = 0; i < state_->format->nb_streams; ++i)
        if (static_cast<int>(i) != state_->streamIndex) state_->format->streams[i]->discard = AVDISCARD_ALL;
    state_->decoder = openDecoder(state_->format.get(), state_->streamIndex, path, decoderThreads);
}

VideoReader::~VideoReader() = default;

int VideoReader::width() const { return state_->format->streams[state_->streamIndex]->codecpar->width; }
int VideoReader::height() const { return state_->format->streams[state_->streamIndex]->codecpar->height; }

double VideoReader::duration() const {
    const AVStream* stream = state_->format->streams[state_->streamIndex];
    if (stream->duration != AV_NOPTS_VALUE) return static_cast<double>(stream->duration) * av_q2d(stream->time_base);
    if (state_->format->duration != AV_NOPTS_VALUE) return static_cast<double>(state_->format->duration) / AV_TIME_BASE;
    return 0;
}

std::optional<VideoFrame> VideoReader::nextFrame() {
    std::optional<DecodedVideoFrame> decoded = nextDecodedFrame();
    if (!decoded) return std::nullopt;
    return convert(*decoded);
}

VideoFrame VideoReader::convert(const DecodedVideoFrame& frame) {
    if (!frame.picture) return VideoFrame{frame.time, nullptr};
    return state_->convert(static_cast<AVFrame*>(const_cast<void*>(frame.picture.get())), frame.time);
}

std::optional<DecodedVideoFrame> VideoReader::nextDecodedFrame() {
    State& s = *state_;
    if (s.queued) {
        std::optional<DecodedVideoFrame> out = std::move(s.queued);
        s.queued.reset();
        return out;
    }
    while (s.decodeNext()) {
        DecodedVideoFrame decoded = s.take();
        if (!s.seekTarget) return decoded;
        // A microsecond of slack, so a frame exactly at the target is not lost to rounding.
        if (decoded.time <= *s.seekTarget + 1e-6) {
            s.held = std::move(decoded);
            continue;
        }
        s.seekTarget.reset();
        if (!s.held) return decoded;
        s.queued = std::move(decoded);
        std::optional<DecodedVideoFrame> out = std::move(s.held);
        s.held.reset();
        return out;
    }
    s.seekTarget.reset();
    std::optional<DecodedVideoFrame> out = std::move(s.held);
    s.held.reset();
    return out;
}

void VideoReader::seek(double time) {
    State& s = *state_;
    if (!std::isfinite(time)) time = 0;
    const AVStream* stream = s.format->streams[s.streamIndex];
    auto target = static_cast<std::int64_t>(std::floor(std::clamp(time, 0.0, 1e9) / av_q2d(stream->time_base)));
    if (stream->start_time != AV_NOPTS_VALUE && target < stream->start_time) target = stream->start_time;
    const int status = av_seek_frame(s.format.get(), s.streamIndex, target, AVSEEK_FLAG_BACKWARD);
    if (status < 0) {
        // Some files cannot seek by time; read again from the start instead.
        const int rewind = avformat_seek_file(s.format.get(), s.streamIndex, INT64_MIN, 0, 0, 0);
        if (rewind < 0) throw mediaError(MediaErrorCode::readFailed, "Cannot seek in", s.path, status);
    }
    avcodec_flush_buffers(s.decoder.get());
    s.demuxerAtEnd = false;
    s.decoderAtEnd = false;
    s.held.reset();
    s.queued.reset();
    s.lastTime = -1;
    s.seekTarget = time;
}

}  // namespace qm
