#pragma once
// The mixer's sound sources backed by media files: any audio or movie file, decoded and
// resampled to the mixer's 48 kHz stereo.
#include <filesystem>
#include <memory>

#include "export/audio_mixer.hpp"

namespace qm {

// Opens the first audio stream of a file; a file without sound reads as silence of no
// length. Throws MediaError when the file cannot be opened.
std::unique_ptr<AudioSourceStream> openAudioFileSource(const std::filesystem::path& path);

// The opener the export's mixer uses.
AudioSourceOpener audioFileSourceOpener();

}  // namespace qm
