#pragma once
// Sound files through libsndfile: one-channel 32-bit float CAF files, written whole and
// replaced atomically, and whole-file reading of anything libsndfile opens (for checks).
#include <filesystem>
#include <span>
#include <vector>

namespace qm {

// Writes `samples` as a one-channel 32-bit float CAF file at `sampleRate`. The file is
// written to a temporary sibling, synchronised and renamed over `path`, so an existing file
// stays untouched when anything fails. Throws MediaError (invalidSettings for a rate that
// is not a positive whole number; writeFailed for a folder that does not exist, a refused or
// short write).
void writeMonoFloatCaf(const std::filesystem::path& path, std::span<const float> samples, int sampleRate);

struct SoundFileContents {
    int sampleRate = 0;
    int channels = 0;
    std::vector<float> samples;  // interleaved
};

// Reads a whole sound file as float samples, unchanged in value. Throws MediaError
// (cannotOpen; readFailed when fewer frames arrive than the file announces).
SoundFileContents readSoundFile(const std::filesystem::path& path);

}  // namespace qm
