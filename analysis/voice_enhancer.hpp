#pragma once
// The cleaned-up microphone track of a voice mode: steady background noise removed
// (noiseReduction), and for podcast also equalised, de-essed, compressed, brought to a
// spoken-word loudness and limited. All processing is in memory, single precision, 48 kHz.
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "core/model/audio_settings.hpp"
#include "core/model/cancellation.hpp"

namespace qm {

using ProgressCallback = std::function<void(double)>;

struct VoiceEnhancer {
    static constexpr int sampleRate = 48000;

    // A second-order section (a0 = 1), run in transposed direct form II from zero state.
    struct Biquad {
        float b0, b1, b2, a1, a2;
        void run(std::span<float> samples) const;
    };

    // `directory` + "voice-" + the mode's stored name + ".caf".
    static std::filesystem::path cacheURL(VoiceMode mode, const std::filesystem::path& directory);

    // The processed file of `mode` for the microphone file `input`: absent for standard and
    // for an input without sound; an existing file of the mode is returned as it is, without
    // progress. Progress runs 0.1 (loaded), through the gate up to 0.8, 0.95 (processed) and
    // 1.0 (written). `isCancelled` is asked while loading and during the gate; a cancelled run
    // throws CancellationError and writes nothing. The file appears only when complete.
    static std::optional<std::filesystem::path> process(const std::filesystem::path& input, VoiceMode mode,
                                                        const std::filesystem::path& directory,
                                                        const ProgressCallback& progress = {},
                                                        const CancellationCheck& isCancelled = {});

    // The stages, each on 48 kHz samples.
    static void dcBlock(std::span<float> samples);
    // Second-order designs at 48 kHz (the usual audio equaliser formulas), computed in double
    // precision and rounded to single.
    static Biquad highPassDesign(double frequency);
    static Biquad peakingDesign(double frequency, double gainDB, double q);
    static Biquad highShelfDesign(double frequency, double gainDB, double slope);
    static void highPass(std::span<float> samples, double frequency);
    // Spectral noise gate over 2048-point frames with a hop of 512; returns the new samples
    // (the input unchanged when it has 2048 samples or fewer).
    static std::vector<float> spectralGate(std::span<const float> samples, const ProgressCallback& progress = {},
                                           const CancellationCheck& isCancelled = {});
    static void podcastChain(std::span<float> samples);
    static void deEss(std::span<float> samples);
    static void compress(std::span<float> samples);
    static void normalizeLoudness(std::span<float> samples, double targetDB);
    static void limit(std::span<float> samples, double ceilingDB);
};

}  // namespace qm
