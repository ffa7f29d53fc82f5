#include "platform/media/movie_writer.hpp"

#include <cmath>
#include <algorithm>
#include <mutex>

#include "core/model/uuid.hpp"
#include "platform/media/encoder_cpu_set.hpp"
#include "platform/media/ffmpeg_support.hpp"
#include "platform/media/yuv_conversion.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

namespace qm {

using namespace media_detail;

namespace {


MediaError settingsError(const std::string& sentence) { return MediaError(MediaErrorCode::invalidSettings, sentence); }

std::filesystem::path temporarySibling(const std::filesystem::path& path) {
    const auto dir = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    return dir / ("." + path.filename().string() + "." + Uuid::random().toString().substr(0, 8) + ".tmp");
}

void setOption(void* object, const char* key, const std::string& value) { av_opt_set(object, key, value.c_str(), 0); }

// Pictures arrive as full-range RGB; the video is limited-range BT.709.
Yuv420Planes planesOf(const AVFrame& frame) {
    return Yuv420Planes{frame.data[0], frame.data[1], frame.data[2], frame.linesize[0], frame.linesize[1], frame.linesize[2]};
}

struct BufferPoolFreer {
    void operator()(AVBufferPool* pool) const { av_buffer_pool_uninit(&pool); }
};

// The memory of the pictures handed to the video encoder. The encoder copies a picture in
// when it is sent, so a few buffers serve a whole export: one allocated and freed per frame
// was given back to the system between frames and its pages faulted in and cleared again.
class PictureBuffers {
public:
    PictureBuffers(int width, int height) {
        // Every row of every plane starts on a 64-byte boundary, as the encoder's copy prefers:
        // the luma rows are padded to a multiple of 128 bytes, so the half-width chroma rows
        // are a multiple of 64.
        constexpr int align = 64;
        if (av_image_fill_linesizes(linesize_, AV_PIX_FMT_YUV420P, FFALIGN(width, 2 * align)) < 0) throw std::bad_alloc();
        const std::ptrdiff_t linesizes[4] = {linesize_[0], linesize_[1], linesize_[2], 0};
        std::size_t sizes[4] = {};
        if (av_image_fill_plane_sizes(sizes, AV_PIX_FMT_YUV420P, height, linesizes) < 0) throw std::bad_alloc();
        for (int i = 0; i < 3; ++i) {
            offset_[i] = total_;
            total_ += sizes[i];
        }
        // Room for the encoder's vector loads past the last pixel.
        pool_.reset(av_buffer_pool_init(total_ + align, av_buffer_alloc));
        if (!pool_) throw std::bad_alloc();
    }

    // Points `frame`'s planes at a free buffer; false when there is no memory for one.
    bool attach(AVFrame& frame) const {
        frame.buf[0] = av_buffer_pool_get(pool_.get());
        if (!frame.buf[0]) return false;
        for (int i = 0; i < 3; ++i) {
            frame.data[i] = frame.buf[0]->data + offset_[i];
            frame.linesize[i] = linesize_[i];
        }
        return true;
    }

private:
    int linesize_[4] = {};
    std::size_t offset_[3] = {};
    std::size_t total_ = 0;
    std::unique_ptr<AVBufferPool, BufferPoolFreer> pool_;
};

}  // namespace

struct MovieWriter::State {
    std::filesystem::path target;
    std::filesystem::path written;  // the file actually being written
    MovieWriterSettings settings;
    OutputFormatPtr format;
    std::mutex muxLock;  // guards the muxer (both tracks write packets through it)
    bool headerWritten = false;
    bool done = false;      // finished, cancelled or failed: nothing more is taken
    bool finished = false;  // the file is complete and in place

    // Video track.
    CodecContextPtr video;
    AVStream* videoStream = nullptr;
    // Throws unless the movie has video of this size and the picture has all its rows.
    void checkPicture(int width, int height, bool whole) const;
    std::optional<PictureBuffers> pictureBuffers;
    FramePtr pictureFrame() const;  // a picture of the video's size and colours, its pixels not set
    // A picture of the video's size and format holding the conversion of `bgra` or `picture`.
    FramePtr convert(const std::uint8_t* bgra, std::size_t bytesPerRow) const;
    FramePtr convert(const PixelRows& picture) const;
    std::mutex videoLock;
    std::int64_t lastVideoTime = INT64_MIN;
    std::int64_t videoFrames = 0;

    // Sound track.
    CodecContextPtr audio;
    AVStream* audioStream = nullptr;
    FramePtr audioFrame;
    std::mutex audioLock;
    std::vector<std::vector<float>> pendingAudio;  // per channel, not yet a whole encoder frame
    std::int64_t audioPosition = 0;                // samples handed to the encoder
    std::int64_t audioFrames = 0;

    PacketPtr videoPacket = makePacket();
    PacketPtr audioPacket = makePacket();

    void openVideo(const VideoEncoding& encoding);
    void openAudio(const AudioEncoding& encoding);
    void encodePendingAudio();  // every whole encoder frame of the pending sound
    // Adds interleaved samples at `startFrame` (audioLock held).
    void pushAudio(std::span<const float> interleaved, std::int64_t startFrame);
    void addChapters();
    // Sends a frame (or the end, for null) and writes every packet that comes out.
    void encode(AVCodecContext* encoder, AVStream* stream, AVFrame* frame, AVPacket* packet);
    void encodeAudioFrame(int samples);
    MediaError failure(MediaErrorCode code, const std::string& what, int status) {
        return mediaError(code, what, target, status);
    }
};

void MovieWriter::State::openVideo(const VideoEncoding& e) {
    if (e.width < 2 || e.height < 2 || e.width > 16384 || e.height > 16384 || e.width % 2 || e.height % 2)
        throw settingsError("A video of " + std::to_string(e.width) + " × " + std::to_string(e.height) +
                            " pixels cannot be encoded; width and height must be even numbers from 2 to 16384.");
    if (e.frameRate <= 0 || e.timeScale < 0) throw settingsError("The video frame rate must be positive.");
    const char* name = e.codec == VideoCodec::hevc ? "libx265" : "libx264";
    const AVCodec* codec = avcodec_find_encoder_by_name(name);
    if (!codec) throw settingsError(std::string("The ") + (e.codec == VideoCodec::hevc ? "HEVC" : "H.264") +
                                    " encoder is not available.");
    video.reset(avcodec_alloc_context3(codec));
    if (!video) throw std::bad_alloc();
    const int scale = e.timeScale > 0 ? e.timeScale : e.frameRate;
    video->width = e.width;
    video->height = e.height;
    video->time_base = AVRational{1, scale};
    video->framerate = AVRational{e.frameRate, 1};
    video->pix_fmt = AV_PIX_FMT_YUV420P;
    video->color_primaries = AVCOL_PRI_BT709;
    video->color_trc = AVCOL_TRC_BT709;
    video->colorspace = AVCOL_SPC_BT709;
    video->color_range = AVCOL_RANGE_MPEG;
    video->sample_aspect_ratio = AVRational{1, 1};
    if (e.averageBitRate > 0) video->bit_rate = e.averageBitRate;
    if (e.maxKeyFrameInterval > 0) video->gop_size = e.maxKeyFrameInterval;
    if (!e.allowFrameReordering) video->max_b_frames = 0;
    video->thread_count = std::max(e.threads, 0);
    if (format->oformat->flags & AVFMT_GLOBALHEADER) video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const std::string preset = e.speedPreset.empty() ? "veryfast" : e.speedPreset;
    setOption(video->priv_data, "preset", preset);
    if (e.realTime) setOption(video->priv_data, "tune", "zerolatency");
    if (e.codec == VideoCodec::h264) {
        setOption(video->priv_data, "profile", "high");
        // The encoder's lookahead thread is handed two pictures ahead of it rather than its
        // B-frames and one more (four): the stream is the same, and each picture it holds
        // is a whole picture of memory.
        if (!e.realTime) {
            std::string params = "sync-lookahead=2";
            if (e.lookaheadThreads > 0) params += ":lookahead-threads=" + std::to_string(e.lookaheadThreads);
            setOption(video->priv_data, "x264-params", params);
        }
    } else {
        // Its pool would count the machine's processors, not the process's: it is told how
        // many threads to make, and each stays on the process's processors. It takes no
        // other thread count.
        std::string params = "log-level=error:pools=" + std::to_string(hevcPoolThreads());
        if (!e.allowFrameReordering) params += ":bframes=0";
        setOption(video->priv_data, "x265-params", params);
    }
    int status = avcodec_open2(video.get(), codec, nullptr);
    if (status < 0) throw failure(MediaErrorCode::encodeFailed, "Cannot start the video encoder for", status);

    videoStream = avformat_new_stream(format.get(), nullptr);
    if (!videoStream) throw std::bad_alloc();
    videoStream->time_base = video->time_base;
    status = avcodec_parameters_from_context(videoStream->codecpar, video.get());
    if (status < 0) throw failure(MediaErrorCode::encodeFailed, "Cannot set up the video track of", status);
    if (e.codec == VideoCodec::hevc) videoStream->codecpar->codec_tag = MKTAG('h', 'v', 'c', '1');
    videoStream->avg_frame_rate = video->framerate;
    pictureBuffers.emplace(e.width, e.height);
}

FramePtr MovieWriter::State::pictureFrame() const {
    FramePtr frame = makeFrame();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = video->width;
    frame->height = video->height;
    frame->color_primaries = AVCOL_PRI_BT709;
    frame->color_trc = AVCOL_TRC_BT709;
    frame->colorspace = AVCOL_SPC_BT709;
    frame->color_range = AVCOL_RANGE_MPEG;
    if (!pictureBuffers->attach(*frame))
        throw mediaError(MediaErrorCode::encodeFailed, "Cannot make a picture buffer for", target, AVERROR(ENOMEM));
    return frame;
}

FramePtr MovieWriter::State::convert(const std::uint8_t* bgra, std::size_t bytesPerRow) const {
    FramePtr frame = pictureFrame();
    bgraToYuv420Bt709(bgra, bytesPerRow, video->width, video->height, planesOf(*frame));
    return frame;
}

FramePtr MovieWriter::State::convert(const PixelRows& picture) const {
    FramePtr frame = pictureFrame();
    toYuv420Bt709(picture, planesOf(*frame));
    return frame;
}

void MovieWriter::State::openAudio(const AudioEncoding& e) {
    if (e.sampleRate <= 0 || e.channels <= 0 || e.channels > 8 || e.bitRate <= 0)
        throw settingsError("Sound of " + std::to_string(e.channels) + " channels at " + std::to_string(e.sampleRate) +
                            " Hz cannot be encoded.");
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec) throw settingsError("The AAC encoder is not available.");
    audio.reset(avcodec_alloc_context3(codec));
    if (!audio) throw std::bad_alloc();
    audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
    audio->sample_rate = e.sampleRate;
    av_channel_layout_default(&audio->ch_layout, e.channels);
    audio->bit_rate = e.bitRate;
    audio->time_base = AVRational{1, e.sampleRate};
    if (format->oformat->flags & AVFMT_GLOBALHEADER) audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int status = avcodec_open2(audio.get(), codec, nullptr);
    if (status < 0) throw failure(MediaErrorCode::encodeFailed, "Cannot start the sound encoder for", status);
    audioStream = avformat_new_stream(format.get(), nullptr);
    if (!audioStream) throw std::bad_alloc();
    audioStream->time_base = audio->time_base;
    status = avcodec_parameters_from_context(audioStream->codecpar, audio.get());
    if (status < 0) throw failure(MediaErrorCode::encodeFailed, "Cannot set up the sound track of", status);
    audioFrame = makeFrame();
    pendingAudio.assign(static_cast<std::size_t>(e.channels), {});
}

void MovieWriter::State::addChapters() {
    for (std::size_t i = 0; i < settings.chapters.size(); ++i) {
        const MovieChapter& chapter = settings.chapters[i];
        if (!std::isfinite(chapter.start) || !std::isfinite(chapter.end)) throw settingsError("A chapter has no valid time.");
        auto* item = static_cast<AVChapter*>(av_mallocz(sizeof(AVChapter)));
        if (!item) throw std::bad_alloc();
        item->id = static_cast<std::int64_t>(i) + 1;
        item->time_base = AVRational{1, 1000};
        item->start = std::llround(std::max(0.0, chapter.start) * 1000);
        item->end = std::max(item->start, static_cast<std::int64_t>(std::llround(chapter.end * 1000)));
        av_dict_set(&item->metadata, "title", chapter.title.c_str(), 0);
        if (av_dynarray_add_nofree(&format->chapters, reinterpret_cast<int*>(&format->nb_chapters), item) < 0) {
            av_dict_free(&item->metadata);
            av_free(item);
            throw std::bad_alloc();
        }
    }
}

void MovieWriter::State::encode(AVCodecContext* encoder, AVStream* stream, AVFrame* frame, AVPacket* packet) {
    int status = avcodec_send_frame(encoder, frame);
    if (status < 0 && !(frame == nullptr && status == AVERROR_EOF))
        throw failure(MediaErrorCode::encodeFailed, "Cannot encode", status);
    for (;;) {
        status = avcodec_receive_packet(encoder, packet);
        if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) return;
        if (status < 0) throw failure(MediaErrorCode::encodeFailed, "Cannot encode", status);
        av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
        packet->stream_index = stream->index;
        std::lock_guard guard(muxLock);
        if (!format) throw MediaError(MediaErrorCode::writeFailed, "The movie \"" + target.string() + "\" is already closed.");
        status = av_interleaved_write_frame(format.get(), packet);
        if (status < 0) throw failure(MediaErrorCode::writeFailed, "Cannot write", status);
    }
}

void MovieWriter::State::encodeAudioFrame(int samples) {
    audioFrame->nb_samples = samples;
    audioFrame->format = AV_SAMPLE_FMT_FLTP;
    audioFrame->sample_rate = audio->sample_rate;
    av_channel_layout_copy(&audioFrame->ch_layout, &audio->ch_layout);
    const int status = av_frame_get_buffer(audioFrame.get(), 0);
    if (status < 0) throw failure(MediaErrorCode::encodeFailed, "Cannot make a sound buffer for", status);
    for (std::size_t c = 0; c < pendingAudio.size(); ++c) {
        auto* plane = reinterpret_cast<float*>(audioFrame->extended_data[c]);
        std::copy(pendingAudio[c].begin(), pendingAudio[c].begin() + samples, plane);
        pendingAudio[c].erase(pendingAudio[c].begin(), pendingAudio[c].begin() + samples);
    }
    audioFrame->pts = audioPosition;
    audioPosition += samples;
    try {
        encode(audio.get(), audioStream, audioFrame.get(), audioPacket.get());
    } catch (...) {
        av_frame_unref(audioFrame.get());
        throw;
    }
    av_frame_unref(audioFrame.get());
}

struct VideoPicture::Frame {
    FramePtr frame;
};

VideoPicture::VideoPicture(std::unique_ptr<Frame> frame) : frame_(std::move(frame)) {}
VideoPicture::VideoPicture(VideoPicture&&) noexcept = default;
VideoPicture& VideoPicture::operator=(VideoPicture&&) noexcept = default;
VideoPicture::~VideoPicture() = default;

MovieWriter::MovieWriter(const std::filesystem::path& path, const MovieWriterSettings& settings)
    : state_(std::make_unique<State>()) {
    configureLogging();
    State& s = *state_;
    s.target = path;
    s.settings = settings;
    if (!settings.video && !settings.audio) throw settingsError("A movie needs a video or a sound track.");
    s.written = settings.replaceAtomically ? temporarySibling(path) : path;
    const char* formatName = settings.container == MovieContainer::mpeg4 ? "mp4" : "mov";
    AVFormatContext* raw = nullptr;
    int status = avformat_alloc_output_context2(&raw, nullptr, formatName, s.written.c_str());
    if (status < 0 || !raw) throw s.failure(MediaErrorCode::writeFailed, "Cannot create", status);
    s.format.reset(raw);
    if (settings.video) s.openVideo(*settings.video);
    if (settings.audio) s.openAudio(*settings.audio);
    s.addChapters();

    status = avio_open(&s.format->pb, s.written.c_str(), AVIO_FLAG_WRITE);
    if (status < 0) throw s.failure(MediaErrorCode::writeFailed, "Cannot create", status);
    AVDictionary* options = nullptr;
    std::string flags;
    if (settings.fastStart) flags += "+faststart";
    if (settings.fragmentInterval > 0) {
        flags += "+empty_moov+default_base_moof";
        const auto micros = static_cast<std::int64_t>(std::llround(std::min(settings.fragmentInterval, 3600.0) * 1e6));
        av_dict_set_int(&options, "frag_duration", micros, 0);
        // Each fragment reaches the file as soon as it is complete.
        av_dict_set(&options, "flush_packets", "1", 0);
    }
    if (!flags.empty()) av_dict_set(&options, "movflags", flags.c_str(), 0);
    status = avformat_write_header(s.format.get(), &options);
    av_dict_free(&options);
    if (status < 0) {
        s.format.reset();
        std::error_code ignored;
        std::filesystem::remove(s.written, ignored);
        throw s.failure(MediaErrorCode::writeFailed, "Cannot start writing", status);
    }
    s.headerWritten = true;
}

MovieWriter::~MovieWriter() {
    if (state_ && !state_->done) cancel();
}

void MovieWriter::appendVideoFrame(const PixelBuffer& picture, std::int64_t presentationTime) {
    appendVideoFrame(convertVideoFrame(picture), presentationTime);
}

void MovieWriter::appendVideoFrame(const std::uint8_t* bgra, std::size_t bytesPerRow, std::int64_t presentationTime) {
    State& s = *state_;
    if (!s.video) throw settingsError("This movie has no video track.");
    appendVideoFrame(VideoPicture(std::make_unique<VideoPicture::Frame>(s.convert(bgra, bytesPerRow))), presentationTime);
}

void MovieWriter::State::checkPicture(int width, int height, bool whole) const {
    if (!video) throw settingsError("This movie has no video track.");
    if (width != video->width || height != video->height || !whole)
        throw settingsError("A picture of " + std::to_string(width) + " × " + std::to_string(height) +
                            " pixels does not fit a video of " + std::to_string(video->width) + " × " +
                            std::to_string(video->height) + ".");
}

VideoPicture MovieWriter::convertVideoFrame(const PixelBuffer& picture) const {
    const State& s = *state_;
    s.checkPicture(picture.width, picture.height, true);
    return VideoPicture(std::make_unique<VideoPicture::Frame>(s.convert(picture.bytes.data(), picture.bytesPerRow)));
}

VideoPicture MovieWriter::convertVideoFrame(const PixelRows& picture) const {
    const State& s = *state_;
    s.checkPicture(picture.width, picture.height, picture.rows.size() == static_cast<std::size_t>(picture.height));
    return VideoPicture(std::make_unique<VideoPicture::Frame>(s.convert(picture)));
}

void MovieWriter::appendVideoFrame(VideoPicture picture, std::int64_t presentationTime) {
    State& s = *state_;
    if (!s.video) throw settingsError("This movie has no video track.");
    if (!picture.frame_ || !picture.frame_->frame) throw settingsError("The picture was handed over already.");
    AVFrame* frame = picture.frame_->frame.get();
    if (frame->width != s.video->width || frame->height != s.video->height)
        throw settingsError("The picture was converted for another video.");
    std::lock_guard guard(s.videoLock);
    if (s.done) throw MediaError(MediaErrorCode::writeFailed, "The movie \"" + s.target.string() + "\" is already closed.");
    if (presentationTime <= s.lastVideoTime)
        throw settingsError("Video frames must be given in time order.");
    frame->pts = presentationTime;
    s.encode(s.video.get(), s.videoStream, frame, s.videoPacket.get());
    s.lastVideoTime = presentationTime;
    ++s.videoFrames;
}

void MovieWriter::appendAudio(std::span<const float> interleaved) {
    State& s = *state_;
    if (!s.audio) throw settingsError("This movie has no sound track.");
    std::lock_guard guard(s.audioLock);
    s.pushAudio(interleaved, s.audioFrames);
}

void MovieWriter::appendAudio(std::span<const float> interleaved, std::int64_t startFrame) {
    State& s = *state_;
    if (!s.audio) throw settingsError("This movie has no sound track.");
    std::lock_guard guard(s.audioLock);
    s.pushAudio(interleaved, startFrame);
}

void MovieWriter::State::pushAudio(std::span<const float> interleaved, std::int64_t startFrame) {
    if (done) throw MediaError(MediaErrorCode::writeFailed, "The movie \"" + target.string() + "\" is already closed.");
    const std::size_t channels = pendingAudio.size();
    if (startFrame - audioFrames > static_cast<std::int64_t>(audio->sample_rate) * 3600)
        throw settingsError("Sound cannot be placed more than an hour after what was written before.");
    if (startFrame > audioFrames) {
        // Silence up to the new samples.
        const auto gap = static_cast<std::size_t>(startFrame - audioFrames);
        for (auto& plane : pendingAudio) plane.insert(plane.end(), gap, 0.0f);
        audioFrames = startFrame;
    } else if (startFrame < audioFrames) {
        // What was written already wins.
        const auto overlap = std::min(static_cast<std::size_t>(audioFrames - startFrame), interleaved.size() / channels);
        interleaved = interleaved.subspan(overlap * channels);
    }
    const std::size_t frames = interleaved.size() / channels;
    for (std::size_t c = 0; c < channels; ++c) {
        auto& plane = pendingAudio[c];
        plane.reserve(plane.size() + frames);
        for (std::size_t i = 0; i < frames; ++i) plane.push_back(interleaved[i * channels + c]);
    }
    audioFrames += static_cast<std::int64_t>(frames);
    encodePendingAudio();
}

void MovieWriter::State::encodePendingAudio() {
    const auto frameSize = static_cast<std::size_t>(audio->frame_size > 0 ? audio->frame_size : 1024);
    while (pendingAudio[0].size() >= frameSize) encodeAudioFrame(static_cast<int>(frameSize));
}

void MovieWriter::finish() {
    State& s = *state_;
    if (s.done) throw MediaError(MediaErrorCode::writeFailed, "The movie \"" + s.target.string() + "\" is already closed.");
    try {
        if (s.video) {
            std::lock_guard guard(s.videoLock);
            s.encode(s.video.get(), s.videoStream, nullptr, s.videoPacket.get());
        }
        if (s.audio) {
            std::lock_guard guard(s.audioLock);
            if (!s.pendingAudio[0].empty()) s.encodeAudioFrame(static_cast<int>(s.pendingAudio[0].size()));
            s.encode(s.audio.get(), s.audioStream, nullptr, s.audioPacket.get());
        }
        std::lock_guard guard(s.muxLock);
        closeOutput(s.format.get(), s.target);
        if (s.settings.replaceAtomically) moveIntoPlace(s.written, s.target);
        s.done = true;
        s.finished = true;
    } catch (...) {
        if (s.settings.keepPartialFile)
            abandon();
        else
            cancel();
        throw;
    }
}

void MovieWriter::abandon() {
    State& s = *state_;
    if (s.finished) return;
    std::lock_guard guard(s.muxLock);
    s.done = true;
    if (s.format && s.format->pb) avio_flush(s.format->pb);
    s.format.reset();  // closes the file, leaving it as it is
}

void MovieWriter::cancel() {
    State& s = *state_;
    if (s.finished) return;
    s.done = true;
    s.format.reset();  // closes the file
    std::error_code ignored;
    std::filesystem::remove(s.written, ignored);
}

std::int64_t MovieWriter::videoFramesWritten() const { return state_->videoFrames; }
std::int64_t MovieWriter::audioFramesWritten() const { return state_->audioFrames; }

}  // namespace qm
