#pragma once
// Where the speaker's face is in the camera movie over time: the largest face twice a
// second, smoothed, kept in a small cache file so the next opening of the project reads it
// instead of analysing the movie again.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "analysis/analysis_progress.hpp"
#include "platform/vision/vision_rect.hpp"
#include "core/model/cancellation.hpp"
#include "core/model/face_sample.hpp"

namespace qm {

struct FaceTrackBuilder {
    static constexpr double sampleInterval = 0.5;

    // The track of the camera movie at `url`. A readable cache at `cacheURL` is returned as
    // it is; otherwise the movie is analysed and the smoothed track written to the cache
    // (atomically; a failed write is ignored). Progress runs from 0 up to, not reaching, 1.
    // Throws the reader's error when the movie cannot be read, VisionUnavailableError when
    // face detection is not installed, CancellationError when cancelled; no cache is
    // written then.
    static std::vector<FaceSample> build(const std::filesystem::path& url, const std::filesystem::path& cacheURL,
                                         const AnalysisProgress& progress, const CancellationCheck& isCancelled = {});

    // The cached track, or none when the file is missing, unreadable, not a JSON list of
    // samples, or damaged (a value not a finite number, a centre outside the frame, times
    // not increasing).
    static std::optional<std::vector<FaceSample>> readCache(const std::filesystem::path& cacheURL);
    // The track as the cache stores it: a compact JSON list of {"t","x","y"} objects.
    static std::string encodeCache(const std::vector<FaceSample>& track);

    // The widest face; on equal widths the earlier one.
    static std::optional<ImageRect> widestFace(const std::vector<ImageRect>& faces);

    // Each sample's centre averaged with weights 1, 2, 1 with the samples two places away
    // on either side (the ends repeated); tracks of fewer than 3 samples are unchanged.
    static std::vector<FaceSample> smoothed(const std::vector<FaceSample>& track);
};

}  // namespace qm
