#pragma once
// The least of the media analyses that the editor needs before the full ones are wired in,
// built on the platform's media readers: peak levels with a plain level gate for speech,
// and still frames read straight from the movie.
#include "editor/media_analyses.hpp"

namespace qm {

class MediaSoundLevels : public SoundLevels {
public:
    // A bin louder than this counts as sound; speech is sound lasting at least minSpeech,
    // with quiet gaps shorter than bridgeGap inside it.
    static constexpr float speechLevel = 0.02f;
    static constexpr double minSpeech = 0.2;
    static constexpr double bridgeGap = 0.35;

    std::vector<float> waveform(const std::filesystem::path& audio, const std::filesystem::path& cache) override;
    std::vector<TimeRange> speechRanges(const std::vector<float>& peaks, int bins) override;
};

class MediaFrameSource : public FrameSource {
public:
    std::optional<QImage> frame(const std::filesystem::path& video, double time, int maxSide,
                                double tolerance) override;
};

}  // namespace qm
