#pragma once
// The derived sound of a project, made the way the editor makes it when a project opens:
// the speech ranges of the microphone, the click track of the chosen click sound, the
// chosen music (an imported file or a built-in loop) and the processed voice of the chosen
// voice mode. Used by exports that run without an editor.
#include <filesystem>
#include <functional>
#include <string>

#include "core/export/audio_derivatives.hpp"
#include "core/model/project.hpp"
#include "core/package/recording_assets.hpp"

namespace qm {

// Where the built-in music loops are kept, shared by all projects:
// $XDG_DATA_HOME/Quillmere/Music (default ~/.local/share/Quillmere/Music).
std::filesystem::path builtinMusicFolder();

// Builds (or reuses from the package's "derived" folder) everything `project` asks for.
// A part that cannot be made is left out and reported through `notice` with a sentence
// for the user; the rest still comes. Nothing is thrown.
AudioDerivatives deriveAudio(const RecordingAssets& assets, const Project& project,
                             const std::filesystem::path& musicFolder,
                             const std::function<void(const std::string&)>& notice = {});

}  // namespace qm
