#pragma once
// Levels of the recorded sound, processing of the voice and the background music.
// Nothing here is clamped; the mix interprets the gains.
#include <optional>
#include <string>
#include <string_view>

#include "core/model/closed_range.hpp"
#include "core/model/json_coding.hpp"

namespace qm {

// How the microphone voice is processed before mixing.
enum class VoiceMode { standard, noiseReduction, podcast };

template <>
struct EnumStrings<VoiceMode> {
    static constexpr std::array<std::pair<VoiceMode, std::string_view>, 3> names{{
        {VoiceMode::standard, "standard"},
        {VoiceMode::noiseReduction, "noiseReduction"},
        {VoiceMode::podcast, "podcast"},
    }};
};

// "Standard", "Noise reduction", "Podcast". The mode's identifier is its stored string.
std::string_view title(VoiceMode mode);

struct AudioSettings {
    // The ranges the settings offer; the mix keeps gains inside them.
    static constexpr ClosedRange trackVolumeRange{0, 2};  // micVolume, systemVolume
    static constexpr ClosedRange musicVolumeRange{0, 1};

    double micVolume = 1.0;
    double systemVolume = 1.0;
    VoiceMode voiceMode = VoiceMode::standard;
    std::optional<std::string> musicPath;       // an imported music file
    std::optional<std::string> musicBuiltinID;  // a built-in music loop
    double musicVolume = 0.2;
    bool musicDuckUnderVoice = true;

    friend bool operator==(const AudioSettings&, const AudioSettings&) = default;
};

template <>
struct JsonCodec<AudioSettings> {
    static Json encode(const AudioSettings& v);
    // Every key by the shared rule; fails only when the value is not an object.
    static AudioSettings decode(const Json& j);
};

}  // namespace qm
