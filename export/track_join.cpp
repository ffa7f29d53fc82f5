#include "export/track_join.hpp"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/media/audio_reader.hpp"
#include "platform/media/media_error.hpp"
#include "platform/media/media_probe.hpp"
#include "platform/media/movie_writer.hpp"
#include "platform/media/video_reader.hpp"
#include "platform/media/video_splice.hpp"

namespace qm {

namespace {

// Every time inside a join is expressed in 1/600 s, the unit that divides the usual frame
// rates evenly.
constexpr int timeScale = 600;

double finiteOrZero(double value) { return std::isfinite(value) ? value : 0.0; }

bool exists(const std::optional<std::filesystem::path>& path) {
    std::error_code error;
    return path && std::filesystem::is_regular_file(*path, error);
}

// The first piece whose source has a track of the kind, probed for the output's format.
std::optional<MediaInfo> firstSourceInfo(const std::vector<JoinPiece>& pieces, bool isVideo) {
    for (const JoinPiece& piece : pieces) {
        if (!exists(piece.source)) continue;
        MediaInfo info = probeMedia(*piece.source);
        if (isVideo ? info.video.has_value() : !info.audio.empty()) return info;
    }
    return std::nullopt;
}

TrackJoinCounts joinVideo(const std::vector<JoinPiece>& pieces, const std::filesystem::path& output, bool copy) {
    std::vector<VideoSplicePiece> copies;
    for (const JoinPiece& piece : pieces) copies.push_back({piece.source, piece.sourceStart, piece.sourceEnd, piece.length});
    if (copy) {
        if (const std::optional<VideoSpliceCounts> copied = spliceVideoByCopying(copies, output)) {
            return {true, copied->copiedPictures, copied->encodedPictures};
        }
    }

    const std::optional<MediaInfo> first = firstSourceInfo(pieces, true);
    VideoEncoding encoding;
    if (first) {
        encoding.codec = first->video->codecName == "hevc" ? VideoCodec::hevc : VideoCodec::h264;
        encoding.width = std::max(2, first->video->width / 2 * 2);
        encoding.height = std::max(2, first->video->height / 2 * 2);
        const double fps = first->video->frameRate;
        encoding.frameRate = fps >= 1 && fps <= 240 ? static_cast<int>(std::lround(fps)) : 30;
    } else {
        encoding.width = encoding.height = 2;
    }
    encoding.timeScale = timeScale;
    encoding.maxKeyFrameInterval = 2 * encoding.frameRate;
    encoding.speedPreset = "fast";
    MovieWriterSettings settings;
    settings.video = encoding;
    settings.fragmentInterval = 2;
    std::unique_ptr<MovieWriter> writer;
    try {
        writer = std::make_unique<MovieWriter>(output, settings);
    } catch (const MediaError& error) {
        throw TrackJoinError(error.what());
    }

    double cursor = 0;
    std::int64_t lastTime = -1;
    for (const JoinPiece& piece : pieces) {
        const double length = std::max(finiteOrZero(piece.length), 0.0);
        if (length <= 0) continue;
        if (exists(piece.source)) {
            std::optional<VideoReader> reader;
            try {
                reader.emplace(*piece.source);
            } catch (const MediaError& error) {
                if (error.code != MediaErrorCode::noVideoTrack) throw;
            }
            if (reader) {
                const double start = std::max(finiteOrZero(piece.sourceStart), 0.0);
                const double end = std::min(finiteOrZero(piece.sourceEnd), start + length);
                if (start > 0) reader->seek(start);
                while (std::optional<VideoFrame> frame = reader->nextFrame()) {
                    if (frame->time >= end) break;
                    // The first frame after a seek may have started before the piece does.
                    const double at = cursor + std::max(frame->time - start, 0.0);
                    const std::int64_t time = std::llround(at * timeScale);
                    if (time <= lastTime) continue;
                    const PixelBuffer& picture = *frame->pixels;
                    try {
                        if (picture.width == encoding.width && picture.height == encoding.height) {
                            writer->appendVideoFrame(picture, time);
                        } else {
                            const QImage source(picture.bytes.data(), picture.width, picture.height,
                                                static_cast<qsizetype>(picture.bytesPerRow),
                                                QImage::Format_ARGB32_Premultiplied);
                            const QImage scaled = source.scaled(encoding.width, encoding.height, Qt::IgnoreAspectRatio,
                                                                Qt::SmoothTransformation);
                            writer->appendVideoFrame(scaled.constBits(), static_cast<std::size_t>(scaled.bytesPerLine()),
                                                     time);
                        }
                    } catch (const MediaError& error) {
                        throw TrackJoinError(error.what());
                    }
                    lastTime = time;
                }
            }
        }
        cursor += length;
    }
    try {
        writer->finish();
    } catch (const MediaError& error) {
        throw TrackJoinError(error.what());
    }
    return {false, 0, writer->videoFramesWritten()};
}

void joinSound(const std::vector<JoinPiece>& pieces, const std::filesystem::path& output) {
    const std::optional<MediaInfo> first = firstSourceInfo(pieces, false);
    AudioEncoding encoding;
    if (first) {
        encoding.sampleRate = first->audio.front().sampleRate > 0 ? first->audio.front().sampleRate : 48000;
        encoding.channels = std::clamp(first->audio.front().channels, 1, 2);
    }
    MovieWriterSettings settings;
    settings.audio = encoding;
    settings.fragmentInterval = 2;
    std::unique_ptr<MovieWriter> writer;
    try {
        writer = std::make_unique<MovieWriter>(output, settings);
    } catch (const MediaError& error) {
        throw TrackJoinError(error.what());
    }
    const int channels = encoding.channels;
    const double rate = encoding.sampleRate;

    double cursor = 0;
    for (const JoinPiece& piece : pieces) {
        const double length = std::max(finiteOrZero(piece.length), 0.0);
        if (length <= 0) continue;
        if (exists(piece.source)) {
            AudioReader reader(*piece.source, encoding.sampleRate, channels);
            if (reader.hasAudio()) {
                const double start = std::max(finiteOrZero(piece.sourceStart), 0.0);
                const double end = std::min(finiteOrZero(piece.sourceEnd), start + length);
                const auto wanted = static_cast<std::int64_t>(std::llround(std::max(end - start, 0.0) * rate));
                if (start > 0) reader.seek(start);
                std::vector<float> samples;
                while (static_cast<std::int64_t>(samples.size()) < wanted * channels) {
                    if (reader.read(samples) == 0) break;
                }
                samples.resize(static_cast<std::size_t>(std::min<std::int64_t>(
                    static_cast<std::int64_t>(samples.size()), wanted * channels)));
                try {
                    writer->appendAudio(samples, std::llround(cursor * rate));
                } catch (const MediaError& error) {
                    throw TrackJoinError(error.what());
                }
            }
        }
        cursor += length;
    }
    // Silence up to the nominal end, so the joined sound is as long as the pictures.
    const std::int64_t total = std::llround(cursor * rate);
    try {
        if (writer->audioFramesWritten() < total) {
            const std::vector<float> silence(static_cast<std::size_t>(channels), 0.0f);
            writer->appendAudio(silence, total - 1);
        }
        writer->finish();
    } catch (const MediaError& error) {
        throw TrackJoinError(error.what());
    }
}

}  // namespace

TrackJoinCounts joinTrack(const std::vector<JoinPiece>& pieces, bool isVideo, const std::filesystem::path& output,
                          bool copyWherePossible) {
    std::error_code ignored;
    std::filesystem::remove(output, ignored);
    if (isVideo) return joinVideo(pieces, output, copyWherePossible);
    joinSound(pieces, output);
    return {};
}

}  // namespace qm
