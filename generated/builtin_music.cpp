#include "generated/builtin_music.hpp"

#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "core/package/file_io.hpp"
#include "platform/media/audio_samples.hpp"
#include "platform/dsp/vector_ops.hpp"

namespace qm {

namespace {

using Chords = std::array<std::array<double, 4>, 4>;

constexpr Chords calmChords{{{130.81, 196.0, 261.63, 329.63},
                             {110.0, 164.81, 220.0, 261.63},
                             {87.31, 130.81, 174.61, 261.63},
                             {98.0, 146.83, 196.0, 293.66}}};
constexpr Chords brightChords{{{261.63, 329.63, 392.0, 493.88},
                               {220.0, 277.18, 329.63, 440.0},
                               {174.61, 261.63, 349.23, 440.0},
                               {196.0, 293.66, 392.0, 493.88}}};
constexpr Chords focusChords{{{110.0, 164.81, 220.0, 277.18},
                              {98.0, 146.83, 196.0, 246.94},
                              {87.31, 130.81, 174.61, 220.0},
                              {98.0, 146.83, 196.0, 246.94}}};

constexpr double chordSeconds = 6;
constexpr double voiceSeconds = 8;

}  // namespace

const std::vector<BuiltinMusic::Track>& BuiltinMusic::tracks() {
    static const std::vector<Track> list{{"calm", "Calm Pad"}, {"focus", "Focus Pulse"}, {"bright", "Bright Air"}};
    return list;
}

std::vector<float> BuiltinMusic::synthesize(std::string_view id) {
    const Chords& chords = id == "focus" ? focusChords : id == "bright" ? brightChords : calmChords;
    const double pulse = id == "focus" ? 2.0 : 0.0;
    std::vector<float> buffer(loopFrames, 0.0f);
    const auto voiceLength = static_cast<std::size_t>(voiceSeconds * sampleRate);
    for (std::size_t k = 0; k < chords.size(); ++k) {
        const std::size_t start = k * static_cast<std::size_t>(chordSeconds * sampleRate);
        for (const double f : chords[k]) {
            const double inc = f * 2 * std::numbers::pi / sampleRate;
            double phase = 0;
            for (std::size_t n = 0; n < voiceLength; ++n) {
                const double t = static_cast<double>(n) / sampleRate;
                // sin φ + 0.25 sin 2φ + 0.1 sin 3φ, the overtones from sin φ and cos φ.
                const double s = std::sin(phase), c = std::cos(phase);
                const double tone = s + 0.25 * (2 * s * c) + 0.1 * (3 * s - 4 * s * s * s);
                const double envelope = std::min((voiceSeconds - t) * 0.5, 1.0) * std::min(t / 1.5, 1.0);
                double v = tone * envelope * 0.05;
                if (pulse > 0) {
                    const double p = 0.5 + 0.5 * std::cos(2 * std::numbers::pi * pulse * t);
                    v *= 0.55 + 0.45 * p * p * p;
                }
                buffer[(start + n) % loopFrames] += static_cast<float>(v);
                phase += inc;
            }
        }
    }
    const float peak = dsp::maxMagnitude(buffer);
    if (peak > 0) dsp::scale(buffer, peakLevel / peak);
    return buffer;
}

std::filesystem::path BuiltinMusic::url(std::string_view id, const std::filesystem::path& directory) {
    const std::string name = "music-" + std::string(id) + ".caf";
    // The id comes from a project file: it must not lead the file out of the folder.
    if (!isPlainFileName(name)) throw std::invalid_argument("\"" + std::string(id) + "\" is not a music loop.");
    std::filesystem::create_directories(directory);
    const auto file = directory / name;
    std::error_code error;
    if (std::filesystem::exists(file, error)) return file;
    const auto samples = synthesize(id);
    writeMonoCAF(samples, file, sampleRate);
    return file;
}

}  // namespace qm
