#pragma once
// Background music without shipped audio files: three short seamless loops synthesised from
// chord tables on first use and kept as sound files in a folder the caller chooses.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

struct BuiltinMusic {
    struct Track {
        std::string id;
        std::string name;
        friend bool operator==(const Track&, const Track&) = default;
    };

    static constexpr int sampleRate = 48000;
    static constexpr std::size_t loopFrames = 1'152'000;  // 24 s
    static constexpr float peakLevel = 0.7f;

    // "calm" "Calm Pad", "focus" "Focus Pulse", "bright" "Bright Air", in this order.
    static const std::vector<Track>& tracks();

    // The loop of `id` (an id outside the list gives the calm loop): 1,152,000 samples at
    // 48 kHz peaking at 0.7, whose last sample joins the first without a seam.
    static std::vector<float> synthesize(std::string_view id);

    // "music-" + id + ".caf" in `directory` (created with its parents), synthesised and
    // written atomically when it is not there yet. Throws std::invalid_argument for an id that
    // would name a file outside `directory`, and filesystem and MediaError errors.
    static std::filesystem::path url(std::string_view id, const std::filesystem::path& directory);
};

}  // namespace qm
