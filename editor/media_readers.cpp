#include "editor/media_readers.hpp"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/package/file_io.hpp"
#include "platform/media/audio_reader.hpp"
#include "platform/media/video_reader.hpp"

namespace qm {

std::vector<TimeRange> silences(const std::vector<TimeRange>& speech, double duration, double minimum) {
    std::vector<TimeRange> out;
    double cursor = 0;
    auto gap = [&](double start, double end) {
        if (end - start >= minimum) out.push_back({start, end});
    };
    for (const TimeRange& range : speech) {
        gap(cursor, range.start);
        cursor = std::max(cursor, range.end);
    }
    gap(cursor, duration);
    return out;
}

namespace {

constexpr int kLevelRate = 16000;  // decoding rate for levels: plenty for peaks of speech

std::vector<float> readCache(const std::filesystem::path& cache) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(cache, ec)) return {};
    const auto size = std::filesystem::file_size(cache, ec);
    if (ec || size < 4) return {};
    const std::string bytes = readWholeFile(cache);
    std::vector<float> peaks(bytes.size() / sizeof(float));
    std::memcpy(peaks.data(), bytes.data(), peaks.size() * sizeof(float));
    return peaks;
}

}  // namespace

std::vector<float> MediaSoundLevels::waveform(const std::filesystem::path& audio, const std::filesystem::path& cache) {
    if (auto cached = readCache(cache); !cached.empty()) return cached;

    AudioReader reader(audio, kLevelRate, 1);
    std::vector<float> samples;
    reader.readAll(samples);
    const std::size_t perBin = kLevelRate / binsPerSecond;
    std::vector<float> peaks((samples.size() + perBin - 1) / perBin, 0.0f);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        float& peak = peaks[i / perBin];
        peak = std::max(peak, std::fabs(samples[i]));
    }
    std::error_code ec;
    std::filesystem::create_directories(cache.parent_path(), ec);
    writeFileAtomically(cache,
                        std::string_view(reinterpret_cast<const char*>(peaks.data()), peaks.size() * sizeof(float)));
    return peaks;
}

std::vector<TimeRange> MediaSoundLevels::speechRanges(const std::vector<float>& peaks, int bins) {
    std::vector<TimeRange> ranges;
    if (bins <= 0) return ranges;
    const double step = 1.0 / bins;
    std::optional<TimeRange> open;
    for (std::size_t i = 0; i < peaks.size(); ++i) {
        if (peaks[i] < speechLevel) continue;
        const double t = static_cast<double>(i) * step;
        if (open && t - open->end < bridgeGap) {
            open->end = t + step;
        } else {
            if (open && open->duration() >= minSpeech) ranges.push_back(*open);
            open = TimeRange{t, t + step};
        }
    }
    if (open && open->duration() >= minSpeech) ranges.push_back(*open);
    return ranges;
}

std::optional<QImage> MediaFrameSource::frame(const std::filesystem::path& video, double time, int maxSide, double) {
    try {
        VideoReader reader(video);
        reader.seek(std::max(0.0, time));
        auto frame = reader.nextFrame();
        if (!frame || !frame->pixels) return std::nullopt;
        const PixelBuffer& p = *frame->pixels;
        QImage image(p.bytes.data(), p.width, p.height, static_cast<qsizetype>(p.bytesPerRow),
                     QImage::Format_ARGB32_Premultiplied);
        QImage copy = image.copy();
        if (copy.width() > maxSide || copy.height() > maxSide)
            copy = copy.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        return copy;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace qm
