#include "platform/media/gif_writer.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/package/file_io.hpp"
#include "core/model/uuid.hpp"
#include "platform/media/ffmpeg_support.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

namespace qm {

using namespace media_detail;

namespace {

MediaError notAGif(const std::filesystem::path& path) {
    return MediaError(MediaErrorCode::readFailed, "The file \"" + path.string() + "\" is not a complete GIF.");
}

}  // namespace

GifFileInfo inspectGif(const std::filesystem::path& path) {
    std::string bytes;
    try {
        bytes = readWholeFile(path);
    } catch (const FileError& e) {
        throw MediaError(MediaErrorCode::cannotOpen, e.what());
    }
    std::size_t at = 0;
    auto need = [&](std::size_t n) {
        if (bytes.size() - at < n || at > bytes.size()) throw notAGif(path);
    };
    auto byte = [&]() -> int {
        need(1);
        return static_cast<unsigned char>(bytes[at++]);
    };
    auto word = [&]() { const int lo = byte(); return lo | (byte() << 8); };
    auto skipSubBlocks = [&]() {
        for (int n = byte(); n != 0; n = byte()) {
            need(static_cast<std::size_t>(n));
            at += static_cast<std::size_t>(n);
        }
    };
    need(6);
    if (bytes.compare(0, 3, "GIF") != 0) throw notAGif(path);
    at = 6;
    GifFileInfo info;
    info.width = word();
    info.height = word();
    const int flags = byte();
    at += 2;
    if (flags & 0x80) {
        need(3u << ((flags & 7) + 1));
        at += 3u << ((flags & 7) + 1);
    }
    int pendingDelay = 0;
    for (;;) {
        const int block = byte();
        if (block == 0x3B) break;  // trailer
        if (block == 0x21) {
            const int label = byte();
            if (label == 0xF9) {
                const int size = byte();
                need(static_cast<std::size_t>(size));
                if (size >= 4) pendingDelay = static_cast<unsigned char>(bytes[at + 1]) | (static_cast<unsigned char>(bytes[at + 2]) << 8);
                at += static_cast<std::size_t>(size);
                skipSubBlocks();
            } else if (label == 0xFF) {
                const int size = byte();
                need(static_cast<std::size_t>(size));
                const bool netscape = bytes.compare(at, 11, "NETSCAPE2.0") == 0;
                at += static_cast<std::size_t>(size);
                if (netscape) {
                    const std::size_t start = at;
                    const int n = byte();
                    if (n >= 3 && byte() == 1) info.loopCount = word();
                    at = start;
                }
                skipSubBlocks();
            } else {
                skipSubBlocks();
            }
        } else if (block == 0x2C) {
            at += 8;
            const int imageFlags = byte();
            if (imageFlags & 0x80) {
                need(3u << ((imageFlags & 7) + 1));
                at += 3u << ((imageFlags & 7) + 1);
            }
            byte();  // LZW minimum code size
            skipSubBlocks();
            info.delays.push_back(pendingDelay);
            pendingDelay = 0;
        } else {
            throw notAGif(path);
        }
    }
    return info;
}

struct GifWriter::State {
    std::filesystem::path target;
    std::filesystem::path written;
    OutputFormatPtr format;
    CodecContextPtr encoder;
    AVStream* stream = nullptr;
    FramePtr frame = makeFrame();
    PacketPtr packet = makePacket();
    int width = 0;
    int height = 0;
    std::int64_t position = 0;  // hundredths of a second of the next picture
    std::int64_t frames = 0;
    std::int64_t lastDelay = 0;
    bool done = false;
    bool trailerDue = false;  // the header is written and the trailer not yet tried

    MediaError failure(MediaErrorCode code, const std::string& what, int status) const {
        return mediaError(code, what, target, status);
    }

    void drain(bool flushing) {
        int status = avcodec_send_frame(encoder.get(), flushing ? nullptr : frame.get());
        if (status < 0 && !(flushing && status == AVERROR_EOF)) throw failure(MediaErrorCode::encodeFailed, "Cannot encode", status);
        for (;;) {
            status = avcodec_receive_packet(encoder.get(), packet.get());
            if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) return;
            if (status < 0) throw failure(MediaErrorCode::encodeFailed, "Cannot encode", status);
            packet->stream_index = stream->index;
            av_packet_rescale_ts(packet.get(), encoder->time_base, stream->time_base);
            status = av_write_frame(format.get(), packet.get());
            av_packet_unref(packet.get());
            if (status < 0) throw failure(MediaErrorCode::writeFailed, "Cannot write", status);
        }
    }
};

GifWriter::GifWriter(const std::filesystem::path& path, int width, int height) : state_(std::make_unique<State>()) {
    configureLogging();
    State& s = *state_;
    s.target = path;
    s.width = width;
    s.height = height;
    if (width < 1 || height < 1 || width > 65535 || height > 65535)
        throw MediaError(MediaErrorCode::invalidSettings, "A GIF of " + std::to_string(width) + " × " +
                                                              std::to_string(height) + " pixels cannot be written.");
    const auto dir = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    s.written = dir / ("." + path.filename().string() + "." + Uuid::random().toString().substr(0, 8) + ".tmp");

    AVFormatContext* raw = nullptr;
    int status = avformat_alloc_output_context2(&raw, nullptr, "gif", s.written.c_str());
    if (status < 0 || !raw) throw s.failure(MediaErrorCode::writeFailed, "Cannot create", status);
    s.format.reset(raw);

    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_GIF);
    if (!codec) throw MediaError(MediaErrorCode::invalidSettings, "The GIF encoder is not available.");
    s.encoder.reset(avcodec_alloc_context3(codec));
    if (!s.encoder) throw std::bad_alloc();
    s.encoder->width = width;
    s.encoder->height = height;
    s.encoder->pix_fmt = AV_PIX_FMT_PAL8;
    s.encoder->time_base = AVRational{1, 100};
    // Whole pictures every time: each may bring its own palette, so indices of one picture
    // say nothing about the colours of the next.
    av_opt_set(s.encoder->priv_data, "gifflags", "0", 0);
    status = avcodec_open2(s.encoder.get(), codec, nullptr);
    if (status < 0) throw s.failure(MediaErrorCode::encodeFailed, "Cannot start the GIF encoder for", status);

    s.stream = avformat_new_stream(s.format.get(), nullptr);
    if (!s.stream) throw std::bad_alloc();
    s.stream->time_base = s.encoder->time_base;
    status = avcodec_parameters_from_context(s.stream->codecpar, s.encoder.get());
    if (status < 0) throw s.failure(MediaErrorCode::encodeFailed, "Cannot set up the picture track of", status);

    status = avio_open(&s.format->pb, s.written.c_str(), AVIO_FLAG_WRITE);
    if (status < 0) throw s.failure(MediaErrorCode::writeFailed, "Cannot create", status);
    AVDictionary* options = nullptr;
    av_dict_set(&options, "loop", "0", 0);  // for ever
    status = avformat_write_header(s.format.get(), &options);
    av_dict_free(&options);
    s.trailerDue = status >= 0;
    if (status < 0) {
        s.format.reset();
        std::error_code ignored;
        std::filesystem::remove(s.written, ignored);
        throw s.failure(MediaErrorCode::writeFailed, "Cannot start writing", status);
    }
}

GifWriter::~GifWriter() {
    if (state_ && !state_->done) cancel();
}

std::int64_t GifWriter::framesWritten() const { return state_->frames; }

void GifWriter::appendFrame(const IndexedPicture& picture, double delay) {
    State& s = *state_;
    if (s.done) throw MediaError(MediaErrorCode::writeFailed, "The GIF \"" + s.target.string() + "\" is already closed.");
    if (picture.width != s.width || picture.height != s.height ||
        picture.indices.size() != static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height))
        throw MediaError(MediaErrorCode::invalidSettings, "A picture does not fit the GIF's size.");
    const std::int64_t hundredths =
        std::max<std::int64_t>(1, std::isfinite(delay) ? std::llround(std::min(delay, 600.0) * 100) : 1);
    AVFrame* f = s.frame.get();
    f->format = AV_PIX_FMT_PAL8;
    f->width = s.width;
    f->height = s.height;
    int status = av_frame_get_buffer(f, 0);
    if (status < 0) throw s.failure(MediaErrorCode::encodeFailed, "Cannot make a picture buffer for", status);
    for (int y = 0; y < s.height; ++y) {
        std::memcpy(f->data[0] + static_cast<std::ptrdiff_t>(y) * f->linesize[0],
                    picture.indices.data() + static_cast<std::size_t>(y) * s.width, static_cast<std::size_t>(s.width));
    }
    std::memcpy(f->data[1], picture.palette.data(), 256 * 4);
    f->pts = s.position;
    f->pkt_duration = hundredths;
    try {
        s.drain(false);
    } catch (...) {
        av_frame_unref(f);
        throw;
    }
    av_frame_unref(f);
    s.position += hundredths;
    s.lastDelay = hundredths;
    ++s.frames;
}

void GifWriter::finish() {
    State& s = *state_;
    if (s.done) throw MediaError(MediaErrorCode::writeFailed, "The GIF \"" + s.target.string() + "\" is already closed.");
    try {
        if (s.frames == 0) throw MediaError(MediaErrorCode::writeFailed, "The GIF \"" + s.target.string() + "\" has no picture.");
        s.drain(true);
        // The muxer learns a picture's delay from the next one; the last takes its own.
        av_opt_set_int(s.format->priv_data, "final_delay", s.lastDelay, 0);
        s.trailerDue = false;
        closeOutput(s.format.get(), s.target);
        moveIntoPlace(s.written, s.target);
        s.done = true;
    } catch (...) {
        cancel();
        throw;
    }
}

void GifWriter::cancel() {
    State& s = *state_;
    s.done = true;
    // The muxer holds the last picture until the trailer; writing it frees that packet.
    if (s.trailerDue && s.format) av_write_trailer(s.format.get());
    s.trailerDue = false;
    s.format.reset();
    std::error_code ignored;
    std::filesystem::remove(s.written, ignored);
}

}  // namespace qm
