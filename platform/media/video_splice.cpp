#include "platform/media/video_splice.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/media/ffmpeg_support.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

namespace qm {

using namespace media_detail;

namespace {

double finiteOrZero(double v) { return std::isfinite(v) ? v : 0.0; }

struct Source {
    InputFormatPtr format;
    int stream = -1;
    const std::filesystem::path* path = nullptr;
    AVStream* st() const { return format->streams[stream]; }
};

// The source's video stream, or none when the file is missing or holds no video.
std::optional<Source> openSource(const std::optional<std::filesystem::path>& path) {
    std::error_code error;
    if (!path || !std::filesystem::is_regular_file(*path, error)) return std::nullopt;
    Source source;
    source.format = openInput(*path);
    source.path = &*path;
    source.stream = av_find_best_stream(source.format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (source.stream < 0) return std::nullopt;
    return source;
}

// The parameter sets of an avcC or hvcC record as length-prefixed units ready to go in front
// of a key frame, so a decoder that met other parameter sets just before (an encoded cut,
// another recording) reads this stretch with its own.
std::vector<std::uint8_t> parameterSets(const AVCodecParameters* par, int lengthSize) {
    std::vector<std::uint8_t> out;
    const std::uint8_t* d = par->extradata;
    const int size = par->extradata_size;
    auto append = [&](const std::uint8_t* unit, int n) {
        for (int i = lengthSize - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>((n >> (8 * i)) & 0xFF));
        out.insert(out.end(), unit, unit + n);
    };
    // Units of `count`, each a 16-bit length and its bytes, from `at`; false when cut short.
    auto units = [&](int& at, int count) {
        for (int i = 0; i < count; ++i) {
            if (at + 2 > size) return false;
            const int n = (d[at] << 8) | d[at + 1];
            at += 2;
            if (at + n > size) return false;
            append(d + at, n);
            at += n;
        }
        return true;
    };
    if (!d || d[0] != 1) return out;
    if (par->codec_id == AV_CODEC_ID_H264) {
        if (size < 7) return {};
        int at = 5;
        const int sps = d[at++] & 0x1F;
        if (!units(at, sps) || at >= size) return {};
        const int pps = d[at++];
        if (!units(at, pps)) return {};
    } else {
        if (size < 23) return {};
        int at = 22;
        const int arrays = d[at++];
        for (int a = 0; a < arrays; ++a) {
            if (at + 3 > size) return {};
            const int count = (d[at + 1] << 8) | d[at + 2];
            at += 3;
            if (!units(at, count)) return {};
        }
    }
    return out;
}

// The length of the unit lengths in a stream's coded pictures (1, 2 or 4 bytes).
int unitLengthSize(const AVCodecParameters* par) {
    const std::uint8_t* d = par->extradata;
    return par->codec_id == AV_CODEC_ID_H264 ? (d[4] & 0x3) + 1 : (d[21] & 0x3) + 1;
}

// H.264 or HEVC in its MPEG-4 form (parameter sets in the sample description), pictures in
// the order they are shown.
bool copyable(const AVCodecParameters* par) {
    const bool h264 = par->codec_id == AV_CODEC_ID_H264 && par->extradata_size >= 7;
    const bool hevc = par->codec_id == AV_CODEC_ID_HEVC && par->extradata_size >= 23;
    return (h264 || hevc) && par->extradata && par->extradata[0] == 1 && par->video_delay == 0;
}

// Start-code separated units (what the encoder gives) as length-prefixed units.
std::vector<std::uint8_t> lengthPrefixed(const std::uint8_t* data, int size, int lengthSize) {
    std::vector<std::uint8_t> out;
    auto startCode = [&](int i) {
        return i + 3 <= size && data[i] == 0 && data[i + 1] == 0 && (data[i + 2] == 1 || (i + 4 <= size && data[i + 2] == 0 && data[i + 3] == 1));
    };
    auto codeLength = [&](int i) { return data[i + 2] == 1 ? 3 : 4; };
    int i = 0;
    while (i < size && !startCode(i)) ++i;
    while (i < size) {
        const int begin = i + codeLength(i);
        int end = begin;
        while (end < size && !startCode(end)) ++end;
        int trimmed = end;
        while (trimmed > begin && data[trimmed - 1] == 0) --trimmed;  // trailing zero bytes
        const int n = trimmed - begin;
        if (n > 0) {
            for (int b = lengthSize - 1; b >= 0; --b) out.push_back(static_cast<std::uint8_t>((n >> (8 * b)) & 0xFF));
            out.insert(out.end(), data + begin, data + trimmed);
        }
        i = end;
    }
    return out;
}

class Splicer {
public:
    Splicer(const std::filesystem::path& output, const AVCodecParameters* reference) : output_(output) {
        lengthSize_ = unitLengthSize(reference);
        hevc_ = reference->codec_id == AV_CODEC_ID_HEVC;
        AVFormatContext* raw = nullptr;
        int status = avformat_alloc_output_context2(&raw, nullptr, "mov", output.c_str());
        if (status < 0 || !raw) throw mediaError(MediaErrorCode::writeFailed, "Cannot create", output, status);
        format_.reset(raw);
        stream_ = avformat_new_stream(format_.get(), nullptr);
        if (!stream_) throw std::bad_alloc();
        status = avcodec_parameters_copy(stream_->codecpar, reference);
        if (status < 0) throw mediaError(MediaErrorCode::writeFailed, "Cannot set up the video track of", output, status);
        stream_->codecpar->codec_tag = hevc_ ? MKTAG('h', 'v', 'c', '1') : 0;
        stream_->time_base = AVRational{1, 600};
        status = avio_open(&format_->pb, output.c_str(), AVIO_FLAG_WRITE);
        if (status < 0) throw mediaError(MediaErrorCode::writeFailed, "Cannot create", output, status);
        AVDictionary* options = nullptr;
        // Fragments that each begin at a key frame, like a recorded take's.
        av_dict_set(&options, "movflags", "+empty_moov+default_base_moof+frag_keyframe", 0);
        status = avformat_write_header(format_.get(), &options);
        av_dict_free(&options);
        if (status < 0) throw mediaError(MediaErrorCode::writeFailed, "Cannot start writing", output, status);
        packet_ = makePacket();
    }

    ~Splicer() {
        if (!finished_) {
            format_.reset();
            std::error_code ignored;
            std::filesystem::remove(output_, ignored);
        }
    }

    void finish() {
        closeOutput(format_.get(), output_);
        finished_ = true;
    }

    // Copies the source's pictures from `a` up to `b` (source seconds) to output time `offset`.
    void piece(Source& source, double a, double b, double offset) {
        AVStream* st = source.st();
        const double tb = av_q2d(st->time_base);
        const double frameLength = st->avg_frame_rate.num > 0 ? 1.0 / av_q2d(st->avg_frame_rate) : 1.0 / 30;
        // Pictures of a recording come when the screen changes, not at a steady rate: a time
        // within a millisecond of a cut counts as at the cut.
        const double eps = 0.001;
        const std::vector<std::uint8_t> sets = parameterSets(st->codecpar, lengthSize_);
        if (a > 0) {
            const auto target = static_cast<std::int64_t>(std::floor((a + eps) / tb));
            av_seek_frame(source.format.get(), source.stream, target, AVSEEK_FLAG_BACKWARD);
        }
        bool copying = false;
        CodecContextPtr decoder;
        CodecContextPtr encoder;
        FramePtr picture = makeFrame();
        auto toOutput = [&](double t) { return offset + (t - a); };

        // The picture on screen just before `a` (a recording adds pictures only when the
        // screen changes): when no picture starts at `a`, it is the one shown there.
        FramePtr held;
        bool begun = false;  // a picture at or after `a` has been written
        auto encode = [&](AVFrame* frame, std::int64_t at) {
            if (!encoder) encoder = openEncoder(st, decoder.get(), source);
            frame->pict_type = AV_PICTURE_TYPE_NONE;
            frame->pts = at;
            if (avcodec_send_frame(encoder.get(), frame) < 0)
                throw mediaError(MediaErrorCode::encodeFailed, "Cannot encode the cut of", output_, 0);
            ++counts.encodedPictures;
            writeEncoded(encoder.get(), tb, toOutput, frameLength);
        };
        // Before the first picture that starts at or after `a` (at `t`): the held picture at `a`.
        auto beginAt = [&](double t) {
            if (begun) return;
            begun = true;
            if (held && t > a + eps) encode(held.get(), static_cast<std::int64_t>(std::llround(a / tb)));
            held.reset();
        };

        // Encodes the decoded pictures in [a, b) that the decoder has ready. Draining (at
        // `until`, where copying takes over or the stretch ends) takes all of them, shows a
        // held picture from `a` when none started there, and empties the encoder.
        auto encodeReady = [&](bool drain, double until = 0) {
            if (!decoder) {
                if (drain) beginAt(until);
                return;
            }
            if (drain) avcodec_send_packet(decoder.get(), nullptr);
            while (avcodec_receive_frame(decoder.get(), picture.get()) == 0) {
                const std::int64_t at =
                    picture->pts != AV_NOPTS_VALUE ? picture->pts : picture->best_effort_timestamp;
                const double t = at * tb;
                if (t < a - eps) {
                    held = makeFrame();
                    av_frame_move_ref(held.get(), picture.get());
                    continue;
                }
                if (t < b - eps) {
                    beginAt(t);
                    encode(picture.get(), at);
                }
                av_frame_unref(picture.get());
            }
            if (drain) beginAt(until);
            if (drain && encoder) {
                avcodec_send_frame(encoder.get(), nullptr);
                writeEncoded(encoder.get(), tb, toOutput, frameLength);
                encoder.reset();
            }
            if (drain) decoder.reset();
        };

        while (av_read_frame(source.format.get(), packet_.get()) >= 0) {
            if (packet_->stream_index != source.stream) {
                av_packet_unref(packet_.get());
                continue;
            }
            const std::int64_t raw = packet_->pts != AV_NOPTS_VALUE ? packet_->pts : packet_->dts;
            const double t = raw * tb;
            const bool key = packet_->flags & AV_PKT_FLAG_KEY;
            if (t >= b - eps) {
                av_packet_unref(packet_.get());
                break;
            }
            if (!copying && key && t >= a - eps) {
                encodeReady(true, t);  // the encoded head ends where a key frame begins
                copying = true;
                copyPacket(st, sets, t, toOutput, frameLength);
            } else if (copying) {
                copyPacket(st, {}, t, toOutput, frameLength);
            } else {
                // Before the first key frame in the stretch: decoded, and encoded again from a.
                if (!decoder) decoder = openDecoder(source.format.get(), source.stream, *source.path);
                if (avcodec_send_packet(decoder.get(), packet_.get()) < 0)
                    throw mediaError(MediaErrorCode::decodeFailed, "Cannot decode the video of", *source.path, 0);
                encodeReady(false);
            }
            av_packet_unref(packet_.get());
        }
        if (!copying) {
            // The stretch ends before another key frame: what was decoded is encoded, and a
            // picture held from before `a` is shown from `a` on.
            encodeReady(true, b);
        }
    }

    VideoSpliceCounts counts;

private:
    CodecContextPtr openEncoder(const AVStream* st, const AVCodecContext* decoder, const Source& source) {
        const AVCodec* codec = avcodec_find_encoder_by_name(hevc_ ? "libx265" : "libx264");
        if (!codec) throw mediaError(MediaErrorCode::encodeFailed, "The encoder is not available for", output_, 0);
        CodecContextPtr encoder(avcodec_alloc_context3(codec));
        if (!encoder) throw std::bad_alloc();
        encoder->width = decoder->width;
        encoder->height = decoder->height;
        encoder->pix_fmt = decoder->pix_fmt;
        encoder->time_base = st->time_base;
        encoder->framerate = st->avg_frame_rate;
        encoder->sample_aspect_ratio = decoder->sample_aspect_ratio;
        encoder->color_primaries = st->codecpar->color_primaries;
        encoder->color_trc = st->codecpar->color_trc;
        encoder->colorspace = st->codecpar->color_space;
        encoder->color_range = st->codecpar->color_range;
        encoder->max_b_frames = 0;
        encoder->gop_size = 1 << 20;  // one key frame, at the cut
        encoder->thread_count = 1;
        if (st->codecpar->bit_rate > 0) {
            encoder->bit_rate = st->codecpar->bit_rate;
        } else {
            av_opt_set(encoder->priv_data, "crf", "18", 0);
        }
        av_opt_set(encoder->priv_data, "preset", "fast", 0);
        av_opt_set(encoder->priv_data, "tune", "zerolatency", 0);
        if (hevc_) av_opt_set(encoder->priv_data, "x265-params", "log-level=error:bframes=0", 0);
        // No global header: the parameter sets travel with the key frame.
        const int status = avcodec_open2(encoder.get(), codec, nullptr);
        if (status < 0) throw mediaError(MediaErrorCode::encodeFailed, "Cannot start the encoder for the cut of", *source.path, status);
        return encoder;
    }

    void writeEncoded(AVCodecContext* encoder, double tb, const auto& toOutput, double frame) {
        PacketPtr coded = makePacket();
        while (avcodec_receive_packet(encoder, coded.get()) == 0) {
            const std::vector<std::uint8_t> units = lengthPrefixed(coded->data, coded->size, lengthSize_);
            write(units.data(), static_cast<int>(units.size()), toOutput(coded->pts * tb),
                  coded->flags & AV_PKT_FLAG_KEY, frame);
            av_packet_unref(coded.get());
        }
    }

    void copyPacket(const AVStream* st, const std::vector<std::uint8_t>& sets, double t, const auto& toOutput,
                    double frame) {
        const double duration = packet_->duration > 0 ? packet_->duration * av_q2d(st->time_base) : frame;
        if (sets.empty()) {
            write(packet_->data, packet_->size, toOutput(t), packet_->flags & AV_PKT_FLAG_KEY, duration);
        } else {
            std::vector<std::uint8_t> bytes = sets;
            bytes.insert(bytes.end(), packet_->data, packet_->data + packet_->size);
            write(bytes.data(), static_cast<int>(bytes.size()), toOutput(t), true, duration);
        }
        ++counts.copiedPictures;
    }

    void write(const std::uint8_t* data, int size, double at, bool key, double duration) {
        PacketPtr out = makePacket();
        if (av_new_packet(out.get(), size) < 0) throw std::bad_alloc();
        std::memcpy(out->data, data, static_cast<std::size_t>(size));
        const AVRational tb = stream_->time_base;
        std::int64_t pts = std::llround(at * tb.den / tb.num);
        if (lastDts_ != AV_NOPTS_VALUE && pts <= lastDts_) pts = lastDts_ + 1;
        out->pts = out->dts = pts;
        out->duration = std::max<std::int64_t>(1, std::llround(duration * tb.den / tb.num));
        out->stream_index = stream_->index;
        if (key) out->flags |= AV_PKT_FLAG_KEY;
        lastDts_ = pts;
        const int status = av_interleaved_write_frame(format_.get(), out.get());
        if (status < 0) throw mediaError(MediaErrorCode::writeFailed, "Cannot write", output_, status);
    }

    std::filesystem::path output_;
    OutputFormatPtr format_;
    AVStream* stream_ = nullptr;
    PacketPtr packet_;
    int lengthSize_ = 4;
    bool hevc_ = false;
    std::int64_t lastDts_ = AV_NOPTS_VALUE;
    bool finished_ = false;
};

}  // namespace

std::optional<VideoSpliceCounts> spliceVideoByCopying(const std::vector<VideoSplicePiece>& pieces,
                                                      const std::filesystem::path& output) {
    configureLogging();
    std::vector<std::optional<Source>> sources;
    const AVCodecParameters* reference = nullptr;
    for (const VideoSplicePiece& piece : pieces) {
        sources.push_back(openSource(piece.source));
        if (!sources.back()) continue;
        const AVCodecParameters* par = sources.back()->st()->codecpar;
        if (!copyable(par)) return std::nullopt;
        if (!reference) {
            reference = par;
        } else if (par->codec_id != reference->codec_id || par->width != reference->width ||
                   par->height != reference->height || par->format != reference->format) {
            return std::nullopt;
        }
    }
    if (!reference) return std::nullopt;  // nothing to copy from

    std::error_code ignored;
    std::filesystem::remove(output, ignored);
    Splicer splicer(output, reference);
    double cursor = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const double length = std::max(finiteOrZero(pieces[i].length), 0.0);
        if (length <= 0) continue;
        if (sources[i]) {
            const double a = std::max(finiteOrZero(pieces[i].sourceStart), 0.0);
            const double b = std::min(finiteOrZero(pieces[i].sourceEnd), a + length);
            if (b > a) splicer.piece(*sources[i], a, b, cursor);
        }
        cursor += length;
    }
    splicer.finish();
    return splicer.counts;
}

}  // namespace qm
