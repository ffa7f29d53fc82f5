#include "analysis/face_track.hpp"

#include <algorithm>
#include <cmath>

#include "core/model/json_coding.hpp"
#include "core/package/file_io.hpp"
#include "platform/vision/face_detector.hpp"
#include "platform/media/sequential_frame_reader.hpp"

namespace qm {

std::optional<std::vector<FaceSample>> FaceTrackBuilder::readCache(const std::filesystem::path& cacheURL) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(cacheURL, error)) return std::nullopt;
    try {
        const Json list = Json::parse(readWholeFile(cacheURL));
        if (!list.is_array()) return std::nullopt;
        std::vector<FaceSample> track;
        for (const Json& item : list) {
            if (!item.is_object()) return std::nullopt;
            double v[3];
            const char* keys[3] = {"t", "x", "y"};
            for (int k = 0; k < 3; ++k) {
                auto it = item.find(keys[k]);
                if (it == item.end() || !it->is_number()) return std::nullopt;
                v[k] = it->get<double>();
                if (!std::isfinite(v[k])) return std::nullopt;
            }
            const FaceSample sample{v[0], v[1], v[2]};
            if (sample.t < 0 || sample.x < 0 || sample.x > 1 || sample.y < 0 || sample.y > 1) return std::nullopt;
            if (!track.empty() && !(sample.t > track.back().t)) return std::nullopt;
            track.push_back(sample);
        }
        return track;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string FaceTrackBuilder::encodeCache(const std::vector<FaceSample>& track) {
    Json list = Json::array();
    for (const FaceSample& s : track) list.push_back(Json{{"t", s.t}, {"x", s.x}, {"y", s.y}});
    return list.dump();
}

std::optional<ImageRect> FaceTrackBuilder::widestFace(const std::vector<ImageRect>& faces) {
    std::optional<ImageRect> best;
    for (const ImageRect& face : faces) {
        if (!best || face.width > best->width) best = face;
    }
    return best;
}

std::vector<FaceSample> FaceTrackBuilder::smoothed(const std::vector<FaceSample>& track) {
    const std::size_t n = track.size();
    if (n < 3) return track;
    std::vector<FaceSample> out = track;
    for (std::size_t i = 0; i < n; ++i) {
        const FaceSample& a = track[i >= 2 ? i - 2 : 0];
        const FaceSample& b = track[std::min(i + 2, n - 1)];
        out[i].x = (a.x + 2 * track[i].x + b.x) / 4;
        out[i].y = (a.y + 2 * track[i].y + b.y) / 4;
    }
    return out;
}

std::vector<FaceSample> FaceTrackBuilder::build(const std::filesystem::path& url, const std::filesystem::path& cacheURL,
                                                const AnalysisProgress& progress,
                                                const CancellationCheck& isCancelled) {
    if (auto cached = readCache(cacheURL)) return *cached;

    SequentialFrameReader reader(url);
    FaceDetector detector;
    std::vector<FaceSample> track;
    const double d = reader.duration();
    if (d > 0) {
        for (double t = 0; t < d; t += sampleInterval) {
            throwIfCancelled(isCancelled);
            if (auto frame = reader.frameAtOrBefore(t); frame && frame->pixels) {
                const PixelBuffer& picture = *frame->pixels;
                if (auto face = widestFace(detector.detect(picture)); face && picture.width > 0 && picture.height > 0) {
                    track.push_back({t, (face->x + face->width / 2.0) / picture.width,
                                     (face->y + face->height / 2.0) / picture.height});
                }
            }
            if (progress) progress(t / std::max(0.001, d));
        }
    }
    reader.cancel();

    track = smoothed(track);
    try {
        writeFileAtomically(cacheURL, encodeCache(track));
    } catch (const std::exception&) {
        // The track is still good without its cache; the next opening analyses again.
    }
    return track;
}

}  // namespace qm
