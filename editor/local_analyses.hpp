#pragma once
// The media analyses of an editor document as this computer runs them: waveforms and speech
// ranges, the click track, built-in music, the cleaned-up voice, the face track, speech to
// words, still frames, screen activity and secrets on screen, each over the analysis library.
#include "editor/media_analyses.hpp"

namespace qm {

class LocalSoundLevels : public SoundLevels {
public:
    std::vector<float> waveform(const std::filesystem::path& audio, const std::filesystem::path& cache) override;
    std::vector<TimeRange> speechRanges(const std::vector<float>& peaks, int bins) override;
};

class LocalFrameSource : public StillFrameSource {
public:
    std::optional<QImage> frame(const std::filesystem::path& video, double time, int maxSide,
                                double tolerance) override;
};

// Every analysis the editor uses but the AI chapter writer, which needs the AI service.
MediaAnalyses localMediaAnalyses();

}  // namespace qm
