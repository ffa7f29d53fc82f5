#include "platform/media/media_probe.hpp"

#include "platform/media/ffmpeg_support.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

namespace qm {

using namespace media_detail;

namespace {

std::string fourCC(std::uint32_t tag) {
    if (tag == 0) return {};
    std::string text;
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>((tag >> (8 * i)) & 0xff);
        text.push_back(c);
    }
    return text;
}

double seconds(std::int64_t value, AVRational base) {
    if (value == AV_NOPTS_VALUE) return 0;
    return static_cast<double>(value) * av_q2d(base);
}

std::string orUnknown(const char* name) { return name ? name : "unknown"; }

std::int64_t countPackets(AVFormatContext* format, int streamIndex) {
    PacketPtr packet = makePacket();
    std::int64_t count = 0;
    while (av_read_frame(format, packet.get()) >= 0) {
        if (packet->stream_index == streamIndex) ++count;
        av_packet_unref(packet.get());
    }
    return count;
}

}  // namespace

MediaInfo probeMedia(const std::filesystem::path& path) {
    InputFormatPtr format = openInput(path);
    MediaInfo info;
    info.formatName = format->iformat->name;
    info.duration = format->duration == AV_NOPTS_VALUE ? 0 : static_cast<double>(format->duration) / AV_TIME_BASE;
    int videoIndex = -1;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* stream = format->streams[i];
        const AVCodecParameters* par = stream->codecpar;
        const double streamDuration = seconds(stream->duration, stream->time_base);
        if (par->codec_type == AVMEDIA_TYPE_VIDEO && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            if (info.video) continue;
            VideoStreamInfo video;
            video.codecName = avcodec_get_name(par->codec_id);
            video.codecTag = fourCC(par->codec_tag);
            video.width = par->width;
            video.height = par->height;
            if (stream->avg_frame_rate.num > 0 && stream->avg_frame_rate.den > 0)
                video.frameRate = av_q2d(stream->avg_frame_rate);
            video.frameCount = stream->nb_frames;
            video.duration = streamDuration;
            video.pixelFormat = orUnknown(av_get_pix_fmt_name(static_cast<AVPixelFormat>(par->format)));
            video.colorPrimaries = orUnknown(av_color_primaries_name(par->color_primaries));
            video.colorTransfer = orUnknown(av_color_transfer_name(par->color_trc));
            video.colorMatrix = orUnknown(av_color_space_name(par->color_space));
            video.colorRange = orUnknown(av_color_range_name(par->color_range));
            video.bitRate = par->bit_rate;
            video.hasFrameReordering = par->video_delay > 0;
            info.video = video;
            videoIndex = static_cast<int>(i);
        } else if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
            AudioStreamInfo audio;
            audio.codecName = avcodec_get_name(par->codec_id);
            audio.sampleRate = par->sample_rate;
            audio.channels = par->ch_layout.nb_channels;
            audio.duration = streamDuration;
            audio.bitRate = par->bit_rate;
            info.audio.push_back(audio);
        } else if (par->codec_type == AVMEDIA_TYPE_SUBTITLE || par->codec_type == AVMEDIA_TYPE_DATA) {
            // Chapter tracks come through as timed text ("text" or "tx3g" samples).
            const std::string tag = fourCC(par->codec_tag);
            if (par->codec_type == AVMEDIA_TYPE_SUBTITLE || tag == "text" || tag == "tx3g") ++info.textStreams;
        }
    }
    for (unsigned i = 0; i < format->nb_chapters; ++i) {
        const AVChapter* chapter = format->chapters[i];
        const AVDictionaryEntry* title = av_dict_get(chapter->metadata, "title", nullptr, 0);
        info.chapters.push_back({seconds(chapter->start, chapter->time_base), seconds(chapter->end, chapter->time_base),
                                 title ? title->value : ""});
    }
    if (info.video && info.video->frameCount == 0) info.video->frameCount = countPackets(format.get(), videoIndex);
    return info;
}

}  // namespace qm
