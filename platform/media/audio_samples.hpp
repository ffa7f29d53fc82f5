#pragma once
// Lives with the generated media, its main caller today; the sound analysis reads through it too.
// The way sound enters and leaves the media analysis and generation code: one channel of
// 32-bit floats at a rate the caller picks (16000 per second for analysis, 48000 for all
// that is played back).
#include <filesystem>
#include <span>
#include <vector>

#include "core/model/cancellation.hpp"

namespace qm {

// The first audio track of any audio or movie file, mixed down to one channel and resampled
// to `sampleRate`. A file without sound gives an empty list. `isCancelled` is asked before
// each decoded block; when it answers true, CancellationError is thrown and nothing is kept.
// Throws MediaError when the file cannot be opened or cannot be read to its end (a damaged
// or cut-off file never passes for a shorter one), and MediaError invalidSettings for a rate
// that is not a positive number.
std::vector<float> loadMonoSamples(const std::filesystem::path& url, double sampleRate,
                                   const CancellationCheck& isCancelled);

// The same without cancellation checks.
std::vector<float> loadMonoSamplesUninterrupted(const std::filesystem::path& url, double sampleRate);

// Writes the samples, unchanged, as a one-channel 32-bit float CAF file. The file is written
// beside `url` and renamed over it, so a failure leaves any earlier file as it was. Throws
// MediaError: invalidSettings for a rate that is not a positive whole number, writeFailed
// (or the writer's own code) when the file cannot be written completely.
void writeMonoCAF(std::span<const float> samples, const std::filesystem::path& url, double sampleRate);

}  // namespace qm
