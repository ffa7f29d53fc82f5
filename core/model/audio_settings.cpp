#include "core/model/audio_settings.hpp"

namespace qm {

std::string_view title(VoiceMode mode) {
    switch (mode) {
        case VoiceMode::standard: return "Standard";
        case VoiceMode::noiseReduction: return "Noise reduction";
        case VoiceMode::podcast: return "Podcast";
    }
    return {};
}

Json JsonCodec<AudioSettings>::encode(const AudioSettings& v) {
    return JsonWriter()
        .set("micVolume", v.micVolume)
        .set("systemVolume", v.systemVolume)
        .set("voiceMode", v.voiceMode)
        .set("musicPath", v.musicPath)
        .set("musicBuiltinID", v.musicBuiltinID)
        .set("musicVolume", v.musicVolume)
        .set("musicDuckUnderVoice", v.musicDuckUnderVoice)
        .take();
}

AudioSettings JsonCodec<AudioSettings>::decode(const Json& j) {
    JsonReader r(j, "The audio settings");
    const AudioSettings d;
    AudioSettings v;
    v.micVolume = r.value("micVolume", d.micVolume);
    v.systemVolume = r.value("systemVolume", d.systemVolume);
    v.voiceMode = r.value("voiceMode", d.voiceMode);
    v.musicPath = r.value("musicPath", d.musicPath);
    v.musicBuiltinID = r.value("musicBuiltinID", d.musicBuiltinID);
    v.musicVolume = r.value("musicVolume", d.musicVolume);
    v.musicDuckUnderVoice = r.value("musicDuckUnderVoice", d.musicDuckUnderVoice);
    return v;
}

}  // namespace qm
