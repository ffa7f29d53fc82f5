#include "platform/media/audio_reader.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string_view>

#include "core/model/log.hpp"
#include "platform/media/ffmpeg_support.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace qm {

using namespace media_detail;

struct AudioReader::State {
    std::filesystem::path path;
    int rate = 0;
    int channels = 0;
    InputFormatPtr format;
    CodecContextPtr decoder;
    int streamIndex = -1;
    PacketPtr packet = makePacket();
    FramePtr frame = makeFrame();
    SwrPtr resampler;
    // What the resampler was set up for.
    int inRate = 0;
    int inFormat = -1;
    AVChannelLayout inLayout{};
    bool demuxerAtEnd = false;
    bool decoderAtEnd = false;
    bool flushed = false;
    // Output frames before this position are dropped (after a seek); `position` is the
    // output frame index of the next sample, known once a timed frame has arrived.
    std::int64_t skipTo = 0;
    std::optional<std::int64_t> position;
    bool placeAfterSeek = false;  // the next decoded block sets `position` from its time
    // Output frames from here on are dropped: the encoder's padding after the last sample,
    // which a QuickTime or MPEG-4 track's stated length leaves out.
    std::optional<std::int64_t> endPosition;
    // Sample frames a PCM stream states it holds, and those decoded from the start so far.
    std::int64_t statedFrames = 0;
    std::int64_t decodedFrames = 0;
    bool notedShort = false;
    CutOffFile cutOff = CutOffFile::fail;
    bool countingFromStart = true;

    ~State() { av_channel_layout_uninit(&inLayout); }

    bool decodeNext();
    void setUpResampler();
    std::size_t convert(const std::uint8_t** input, int inputFrames, std::vector<float>& into);
};

bool AudioReader::State::decodeNext() {
    return decodeNextFrame({format.get(), decoder.get(), streamIndex, packet.get(), frame.get(), demuxerAtEnd, decoderAtEnd,
                            path, "Cannot decode the sound of", cutOff == CutOffFile::keepWhatIsThere});
}

void AudioReader::State::setUpResampler() {
    AVChannelLayout source{};
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || frame->ch_layout.nb_channels <= 0) {
        av_channel_layout_default(&source, std::max(frame->ch_layout.nb_channels, 1));
    } else {
        av_channel_layout_copy(&source, &frame->ch_layout);
    }
    AVChannelLayout target{};
    av_channel_layout_default(&target, channels);
    SwrContext* raw = nullptr;
    int status = swr_alloc_set_opts2(&raw, &target, AV_SAMPLE_FMT_FLT, rate, &source,
                                     static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
    SwrPtr created(raw);
    const int inChannels = source.nb_channels;
    if (status >= 0 && (channels == 1 || inChannels == 1)) {
        // Average into one channel, or copy one channel into each, at unchanged level.
        std::vector<double> matrix(static_cast<std::size_t>(channels) * static_cast<std::size_t>(inChannels));
        for (int out = 0; out < channels; ++out)
            for (int in = 0; in < inChannels; ++in)
                matrix[static_cast<std::size_t>(out * inChannels + in)] = channels == 1 ? 1.0 / inChannels : 1.0;
        status = swr_set_matrix(created.get(), matrix.data(), inChannels);
    }
    if (status >= 0) status = swr_init(created.get());
    av_channel_layout_uninit(&target);
    if (status < 0) {
        av_channel_layout_uninit(&source);
        throw mediaError(MediaErrorCode::decodeFailed, "Cannot convert the sound of", path, status);
    }
    resampler = std::move(created);
    av_channel_layout_uninit(&inLayout);
    inLayout = source;
    inRate = frame->sample_rate;
    inFormat = frame->format;
}

std::size_t AudioReader::State::convert(const std::uint8_t** input, int inputFrames, std::vector<float>& into) {
    const int capacity = swr_get_out_samples(resampler.get(), inputFrames);
    if (capacity < 0) throw mediaError(MediaErrorCode::decodeFailed, "Cannot convert the sound of", path, capacity);
    const std::size_t start = into.size();
    into.resize(start + static_cast<std::size_t>(capacity) * static_cast<std::size_t>(channels));
    auto* output = reinterpret_cast<std::uint8_t*>(into.data() + start);
    const int produced = swr_convert(resampler.get(), &output, capacity, input, inputFrames);
    if (produced < 0) {
        into.resize(start);
        throw mediaError(MediaErrorCode::decodeFailed, "Cannot convert the sound of", path, produced);
    }
    into.resize(start + static_cast<std::size_t>(produced) * static_cast<std::size_t>(channels));
    // Samples that are not numbers (a damaged float recording) are silence.
    for (std::size_t i = start; i < into.size(); ++i) {
        if (!std::isfinite(into[i])) into[i] = 0.0f;
    }
    std::size_t frames = static_cast<std::size_t>(produced);
    // Drop what lies before a seek target.
    if (position && *position < skipTo && frames > 0) {
        const auto drop = static_cast<std::size_t>(std::min<std::int64_t>(skipTo - *position, static_cast<std::int64_t>(frames)));
        into.erase(into.begin() + static_cast<std::ptrdiff_t>(start),
                   into.begin() + static_cast<std::ptrdiff_t>(start + drop * static_cast<std::size_t>(channels)));
        *position += static_cast<std::int64_t>(drop);
        frames -= drop;
    }
    if (position && endPosition && *position + static_cast<std::int64_t>(frames) > *endPosition) {
        const auto keep = static_cast<std::size_t>(std::max<std::int64_t>(*endPosition - *position, 0));
        into.resize(start + keep * static_cast<std::size_t>(channels));
        frames = keep;
    }
    if (position) *position += static_cast<std::int64_t>(frames);
    return frames;
}

AudioReader::AudioReader(const std::filesystem::path& path, int sampleRate, int channels, CutOffFile cutOff)
    : state_(std::make_unique<State>()) {
    if (sampleRate <= 0 || channels <= 0 || channels > 64)
        throw MediaError(MediaErrorCode::invalidSettings, "Sound cannot be read at " + std::to_string(sampleRate) +
                                                              " Hz with " + std::to_string(channels) + " channels.");
    State& s = *state_;
    s.path = path;
    s.rate = sampleRate;
    s.channels = channels;
    s.cutOff = cutOff;
    s.format = openInput(path);
    for (unsigned i = 0; i < s.format->nb_streams; ++i) {
        if (s.format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            s.streamIndex = static_cast<int>(i);
            break;
        }
    }
    if (s.streamIndex < 0) return;
    for (unsigned i = 0; i < s.format->nb_streams; ++i)
        if (static_cast<int>(i) != s.streamIndex) s.format->streams[i]->discard = AVDISCARD_ALL;
    s.decoder = openDecoder(s.format.get(), s.streamIndex, path);
    s.position = 0;
    const AVStream* stream = s.format->streams[s.streamIndex];
    // For uncompressed sound every stated frame is one sample frame, so a short read shows.
    if (av_get_bits_per_sample(stream->codecpar->codec_id) > 0 && stream->nb_frames > 0)
        s.statedFrames = stream->nb_frames;
    if (std::string_view(s.format->iformat->name).starts_with("mov,") && stream->duration != AV_NOPTS_VALUE &&
        stream->duration > 0) {
        const std::int64_t start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
        s.endPosition = av_rescale_q(start + stream->duration, stream->time_base, AVRational{1, sampleRate});
    }
}

AudioReader::~AudioReader() = default;

bool AudioReader::hasAudio() const { return state_->streamIndex >= 0; }
int AudioReader::sampleRate() const { return state_->rate; }
int AudioReader::channels() const { return state_->channels; }
int AudioReader::sourceSampleRate() const {
    return hasAudio() ? state_->format->streams[state_->streamIndex]->codecpar->sample_rate : 0;
}
int AudioReader::sourceChannels() const {
    return hasAudio() ? state_->format->streams[state_->streamIndex]->codecpar->ch_layout.nb_channels : 0;
}

std::size_t AudioReader::read(std::vector<float>& into) {
    State& s = *state_;
    if (!hasAudio()) return 0;
    while (s.decodeNext()) {
        const bool changed = !s.resampler || s.frame->sample_rate != s.inRate || s.frame->format != s.inFormat ||
                             av_channel_layout_compare(&s.frame->ch_layout, &s.inLayout) != 0;
        std::size_t frames = 0;
        if (changed) {
            // Keep what the old converter still holds before replacing it.
            if (s.resampler) frames += s.convert(nullptr, 0, into);
            s.setUpResampler();
        }
        if (s.placeAfterSeek && s.frame->best_effort_timestamp != AV_NOPTS_VALUE) {
            // First block after a seek: place it on the output time line.
            const double time = static_cast<double>(s.frame->best_effort_timestamp) *
                                av_q2d(s.format->streams[s.streamIndex]->time_base);
            s.position = static_cast<std::int64_t>(std::llround(std::max(time, 0.0) * s.rate));
        }
        s.placeAfterSeek = false;
        s.decodedFrames += s.frame->nb_samples;
        frames +=
            s.convert(const_cast<const std::uint8_t**>(s.frame->extended_data), s.frame->nb_samples, into);
        av_frame_unref(s.frame.get());
        if (frames > 0) return frames;
    }
    if (s.countingFromStart && s.statedFrames > 0 && s.decodedFrames < s.statedFrames &&
        s.cutOff == CutOffFile::fail)
        throw MediaError(MediaErrorCode::readFailed, "\"" + s.path.string() + "\" ends before its sound does.");
    if (s.countingFromStart && s.statedFrames > 0 && s.decodedFrames < s.statedFrames && !s.notedShort) {
        // A take cut off early keeps what it has; the rest is silence.
        s.notedShort = true;
        const double rate = s.decoder->sample_rate > 0 ? s.decoder->sample_rate : 1;
        char text[160];
        std::snprintf(text, sizeof text, "ends before its sound does: %.3f s of %.3f s could be read; the rest is silent.",
                      static_cast<double>(s.decodedFrames) / rate, static_cast<double>(s.statedFrames) / rate);
        logWarning("media", "\"" + s.path.string() + "\" " + text);
    }
    if (!s.flushed && s.resampler) {
        s.flushed = true;
        return s.convert(nullptr, 0, into);
    }
    return 0;
}

bool AudioReader::readAll(std::vector<float>& into, const std::function<bool()>& isCancelled) {
    for (;;) {
        if (isCancelled && isCancelled()) return false;
        if (read(into) == 0) return true;
    }
}

void AudioReader::seek(double time) {
    State& s = *state_;
    if (!hasAudio()) return;
    if (!std::isfinite(time) || time < 0) time = 0;
    time = std::min(time, 1e9);
    const AVStream* stream = s.format->streams[s.streamIndex];
    auto target = static_cast<std::int64_t>(std::floor(time / av_q2d(stream->time_base)));
    if (stream->start_time != AV_NOPTS_VALUE && target < stream->start_time) target = stream->start_time;
    int status = av_seek_frame(s.format.get(), s.streamIndex, target, AVSEEK_FLAG_BACKWARD);
    if (status < 0) status = avformat_seek_file(s.format.get(), s.streamIndex, INT64_MIN, 0, 0, 0);
    if (status < 0) throw mediaError(MediaErrorCode::readFailed, "Cannot seek in", s.path, status);
    avcodec_flush_buffers(s.decoder.get());
    s.resampler.reset();
    s.demuxerAtEnd = false;
    s.decoderAtEnd = false;
    s.flushed = false;
    s.skipTo = static_cast<std::int64_t>(std::llround(time * s.rate));
    s.position = 0;
    s.placeAfterSeek = true;
    s.countingFromStart = false;
}

}  // namespace qm
