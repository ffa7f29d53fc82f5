#include "editor/audio_derivation.hpp"

#include <cstdlib>

#include "analysis/silence_detector.hpp"
#include "analysis/voice_enhancer.hpp"
#include "analysis/waveform_builder.hpp"
#include "core/package/asset_paths.hpp"
#include "generated/builtin_music.hpp"
#include "generated/click_track_builder.hpp"
#include "core/settings/settings_paths.hpp"

namespace qm {

namespace {

void tell(const std::function<void(const std::string&)>& notice, const std::string& text) {
    if (notice) notice(text);
}

}  // namespace

std::filesystem::path builtinMusicFolder() { return SettingsPaths::fromEnvironment().applicationData() / "Music"; }

AudioDerivatives deriveAudio(const RecordingAssets& assets, const Project& project, const std::filesystem::path& musicFolder,
                             const std::function<void(const std::string&)>& notice) {
    AudioDerivatives derived;
    const auto& manifest = assets.manifest();
    const auto derivedFolder = assets.package().derivedURL();
    std::error_code folderError;
    std::filesystem::create_directories(derivedFolder, folderError);
    const auto mic = assets.urlForAudio(manifest.tracks.mic);

    if (mic) {
        try {
            const auto peaks = WaveformBuilder::build(*mic, derivedFolder / "waveform-mic.bin");
            derived.speechRanges = SilenceDetector::speechRanges(peaks, WaveformBuilder::binsPerSecond);
        } catch (const std::exception& e) {
            tell(notice, std::string("The microphone's speech could not be found, so music is not ducked. ") + e.what());
        }
    }

    if (const auto& sound = project.look.cursor.clickSoundID; sound && !assets.cursorLog().isEmpty()) {
        try {
            derived.clickTrackURL =
                ClickTrackBuilder::build(assets.cursorLog().clicks, manifest.duration, *sound, derivedFolder);
        } catch (const std::exception& e) {
            tell(notice, std::string("The click sounds could not be made. ") + e.what());
        }
    }

    if (project.audio.musicPath) {
        derived.musicURL = resolveAssetPath(*project.audio.musicPath, assets.package().url);
    } else if (project.audio.musicBuiltinID) {
        try {
            derived.musicURL = BuiltinMusic::url(*project.audio.musicBuiltinID, musicFolder);
        } catch (const std::exception& e) {
            tell(notice, std::string("The music could not be made. ") + e.what());
        }
    }

    if (project.audio.voiceMode != VoiceMode::standard && mic) {
        try {
            derived.processedMicURL = VoiceEnhancer::process(*mic, project.audio.voiceMode, derivedFolder);
        } catch (const std::exception& e) {
            tell(notice, std::string("Voice processing failed, so the original audio is used. ") + e.what());
        }
    }
    return derived;
}

}  // namespace qm
