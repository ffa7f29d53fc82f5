#pragma once
// The generated sound the editor keeps beside a project and hands to the preview and the
// export: a cleaned-up voice, the click-sound track, the music file and the speech ranges.
#include <filesystem>
#include <optional>
#include <vector>

#include "core/model/geometry.hpp"

namespace qm {

struct AudioDerivatives {
    std::optional<std::filesystem::path> processedMicURL;  // replaces the recorded microphone; source time
    std::optional<std::filesystem::path> clickTrackURL;    // clicks at the recorded times; source time
    std::optional<std::filesystem::path> musicURL;         // a loop in its own time
    std::vector<TimeRange> speechRanges;                   // source seconds, ascending

    friend bool operator==(const AudioDerivatives&, const AudioDerivatives&) = default;
};

}  // namespace qm
