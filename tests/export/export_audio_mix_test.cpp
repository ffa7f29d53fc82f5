// The export's sound mix on generated tones: clip layout, speed change with the pitch kept,
// volumes, ducking under speech and the closing fade.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <random>

#include "export/audio_limiter.hpp"
#include "export/audio_mixer.hpp"
#include "export/audio_time_stretch.hpp"
#include "../core/test_builders.hpp"

namespace qm {
namespace {

constexpr double kRate = AudioMixer::sampleRate;

// A sine tone in source time, optionally only inside some spans, silent elsewhere.
class ToneSource final : public AudioSourceStream {
public:
    ToneSource(double frequency, double amplitude, double length, std::vector<TimeRange> spans = {})
        : frequency_(frequency), amplitude_(amplitude), length_(length), spans_(std::move(spans)) {}
    void seek(double seconds) override { position_ = std::llround(seconds * kRate); }
    std::size_t read(float* out, std::size_t frames) override {
        const long long end = std::llround(length_ * kRate);
        const auto n = static_cast<std::size_t>(std::clamp<long long>(end - position_, 0, static_cast<long long>(frames)));
        for (std::size_t i = 0; i < n; ++i) {
            const double t = static_cast<double>(position_ + static_cast<long long>(i)) / kRate;
            bool on = spans_.empty();
            for (const auto& s : spans_) on = on || s.contains(t);
            const auto v = on ? static_cast<float>(amplitude_ * std::sin(2 * std::numbers::pi * frequency_ * t)) : 0.0f;
            out[2 * i] = out[2 * i + 1] = v;
        }
        position_ += static_cast<long long>(n);
        return n;
    }

private:
    double frequency_, amplitude_, length_;
    std::vector<TimeRange> spans_;
    long long position_ = 0;
};

// Amplitude of one frequency in the left channel of [from, to) seconds (Goertzel).
double toneLevel(const std::vector<float>& stereo, double from, double to, double frequency) {
    const auto a = static_cast<std::size_t>(from * kRate), b = static_cast<std::size_t>(to * kRate);
    const double w = 2 * std::numbers::pi * frequency / kRate;
    double s1 = 0, s2 = 0;
    for (std::size_t i = a; i < b; ++i) {
        const double s0 = stereo[2 * i] + 2 * std::cos(w) * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - 2 * std::cos(w) * s1 * s2;
    return 2 * std::sqrt(std::max(power, 0.0)) / static_cast<double>(b - a);
}

std::vector<float> readAll(AudioMixer& mixer) {
    std::vector<float> out;
    std::vector<float> block(1000 * 2);
    while (const std::size_t n = mixer.read(block.data(), 1000)) out.insert(out.end(), block.begin(), block.begin() + n * 2);
    return out;
}

double zeroCrossingFrequency(const std::vector<float>& stereo, double from, double to) {
    int crossings = 0;
    for (auto i = static_cast<std::size_t>(from * kRate) + 1; i < static_cast<std::size_t>(to * kRate); ++i) {
        if ((stereo[2 * (i - 1)] < 0) != (stereo[2 * i] < 0)) ++crossings;
    }
    return crossings / 2.0 / (to - from);
}

TEST(ExportAudioTimeStretch, KeepsPitchAndLevelAtEverySpeed) {
    for (double speed : {0.5, 1.5, 2.0, 4.0}) {
        ToneSource tone(440, 0.5, 2.0);
        AudioTimeStretch stretch(2, speed);
        std::vector<float> in(static_cast<std::size_t>(2 * kRate) * 2);
        tone.read(in.data(), in.size() / 2);
        stretch.push(in.data(), in.size() / 2);
        stretch.finish();
        const auto wanted = static_cast<std::size_t>(2 * kRate / speed);
        std::vector<float> out(wanted * 2);
        ASSERT_GE(stretch.available(), wanted) << speed;
        stretch.pull(out.data(), wanted);
        const double length = 2 / speed;
        EXPECT_NEAR(zeroCrossingFrequency(out, 0.1, length - 0.1), 440, 4) << speed;
        // The phase of a stretched tone wanders a little from window to window, so its level
        // is measured over short stretches.
        for (double t = 0.1; t + 0.1 < length - 0.1; t += 0.1) {
            ASSERT_NEAR(toneLevel(out, t, t + 0.1, 440), 0.5, 0.05) << speed << " at " << t;
        }
    }
}

// At a speed close to one, the best continuation of each window lies within the search's
// reach: it is the very next stretch of input, so the output repeats the input frame for
// frame until the drift outgrows the tolerance. A window placed even one frame off shows.
TEST(ExportAudioTimeStretch, EachWindowContinuesThePreviousOneWhereItCan) {
    struct Case {
        int channels;
        double speed;
        std::size_t chunk;  // frames pushed at a time
    };
    for (const Case& c : {Case{2, 1.01, 100000}, Case{2, 0.99, 777}, Case{1, 1.005, 4096}, Case{3, 0.995, 1000}}) {
        // Noise smoothed over a few frames: one position matches far better than its neighbours,
        // and the coarse pass over every third position still lands next to it.
        std::mt19937 random(7);
        std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
        const std::size_t frames = 40000;
        std::vector<float> raw(frames * static_cast<std::size_t>(c.channels)), in(raw.size(), 0.0f);
        for (auto& v : raw) v = uniform(random);
        for (std::size_t i = 0; i < raw.size(); ++i) {
            for (std::size_t k = 0; k < 6 && k * c.channels <= i; ++k) in[i] += raw[i - k * c.channels] / 6.0f;
        }
        AudioTimeStretch stretch(c.channels, c.speed);
        for (std::size_t at = 0; at < frames; at += c.chunk)
            stretch.push(in.data() + at * c.channels, std::min(c.chunk, frames - at));
        stretch.finish();
        // 512 frames a window drift by |speed - 1| × 512 from the input's pace; the search
        // reaches 256 frames either way.
        const std::size_t checked = 16000;
        std::vector<float> out(checked * static_cast<std::size_t>(c.channels));
        ASSERT_EQ(stretch.pull(out.data(), checked), checked);
        float worst = 0;
        for (std::size_t i = 0; i < out.size(); ++i) worst = std::max(worst, std::abs(out[i] - in[i]));
        EXPECT_LT(worst, 1e-5f) << c.channels << " channels at " << c.speed;
    }
}

TEST(ExportAudioMix, ClipsPlayAtTheirSpeedWithTheirVolumeAndFastClipsAreSilent) {
    // Source 0-2 s at 1x (volume 0.5), 2-6 s at 2x, 6-16 s at 5x (silent): 2 + 2 + 2 s.
    const std::vector<Clip> clips = {clip(0, 2, 1, 0.5), clip(2, 6, 2), clip(6, 16, 5)};
    BuiltComposition built;
    CompositionTrack voice{1, CompositionMediaType::audio, "voice", layOutClipByClip(clips, 30, 4.0)};
    built.composition.tracks.push_back(voice);
    AudioMixInputParameters p{1, {{0, 0.5f}, {2, 1.0f}, {4, 1.0f}}, {}, TimePitchAlgorithm::spectral};
    built.audioMix = AudioMix{{p}};
    AudioMixer mixer(built, [](const std::filesystem::path&) { return std::make_unique<ToneSource>(300, 0.8, 30); });
    EXPECT_EQ(mixer.totalFrames(), static_cast<long long>(6 * kRate));
    const auto out = readAll(mixer);
    ASSERT_EQ(out.size(), static_cast<std::size_t>(6 * kRate) * 2);
    EXPECT_NEAR(toneLevel(out, 0.1, 1.9, 300), 0.4, 0.01);
    EXPECT_NEAR(toneLevel(out, 2.1, 3.9, 300), 0.8, 0.08);
    EXPECT_NEAR(zeroCrossingFrequency(out, 2.1, 3.9), 300, 4);
    EXPECT_LT(toneLevel(out, 4.05, 5.95, 300), 0.001);
}

TEST(ExportAudioMix, MusicDucksUnderSpeechAndFadesOut) {
    // Voice: a 1 kHz tone in two spans; music: a 200 Hz loop of 3 s under a 10 s output.
    const std::vector<Clip> clips = {clip(0, 10)};
    const std::vector<TimeRange> speech = {{2, 4}, {6, 7}};
    BuiltComposition built;
    built.composition.tracks.push_back({1, CompositionMediaType::audio, "mic", layOutClipByClip(clips, 10, 4.0)});
    built.composition.tracks.push_back({2, CompositionMediaType::audio, "music", layOutMusicLoop(10, 3)});
    AudioMixInputParameters voice{1, {{0, 1.0f}}, {}, TimePitchAlgorithm::spectral};
    built.audioMix = AudioMix{{voice, musicMixParameters(2, 0.4, true, mergedDuckSpans(speech), 10)}};
    AudioMixer mixer(built, [&](const std::filesystem::path& file) -> std::unique_ptr<AudioSourceStream> {
        if (file == "mic") return std::make_unique<ToneSource>(1000, 0.3, 10, speech);
        return std::make_unique<ToneSource>(200, 1.0, 3);
    });
    const auto out = readAll(mixer);
    ASSERT_EQ(out.size(), static_cast<std::size_t>(10 * kRate) * 2);
    // Music: 0.4 outside speech, 0.1 inside, fading over the last second.
    EXPECT_NEAR(toneLevel(out, 0.5, 1.5, 200), 0.4, 0.01);
    EXPECT_NEAR(toneLevel(out, 2.2, 3.8, 200), 0.1, 0.01);
    EXPECT_NEAR(toneLevel(out, 4.5, 5.5, 200), 0.4, 0.01);
    EXPECT_NEAR(toneLevel(out, 6.2, 6.8, 200), 0.1, 0.01);
    EXPECT_NEAR(toneLevel(out, 9.0, 9.5, 200), 0.4 * 0.75, 0.02);
    EXPECT_NEAR(toneLevel(out, 9.5, 10.0, 200), 0.4 * 0.25, 0.02);
    EXPECT_NEAR(toneLevel(out, 2.2, 3.8, 1000), 0.3, 0.01);
    EXPECT_LT(toneLevel(out, 4.5, 5.5, 1000), 0.005);
}

TEST(ExportAudioMix, TheSumNeverPassesTheCeilingAndIsUntouchedBelowIt) {
    // A steady voice tone under loud clicks: each click alone is under full scale, but a click
    // over the voice is not. Away from the clicks the mix is the plain sum, sample for sample,
    // at its own time.
    const std::vector<Clip> clips = {clip(0, 4)};
    const std::vector<TimeRange> clicks = {{1.0, 1.02}, {2.5, 2.52}, {2.53, 2.56}};
    BuiltComposition built;
    built.composition.tracks.push_back({1, CompositionMediaType::audio, "voice", layOutClipByClip(clips, 4, 4.0)});
    built.composition.tracks.push_back({2, CompositionMediaType::audio, "clicks", layOutClipByClip(clips, 4, 4.0)});
    const auto source = [&](const std::filesystem::path& file) -> std::unique_ptr<AudioSourceStream> {
        if (file == "voice") return std::make_unique<ToneSource>(220, 0.6, 4);
        return std::make_unique<ToneSource>(2000, 0.95, 4, clicks);
    };
    AudioMixer mixer(built, source);
    const auto out = readAll(mixer);
    ASSERT_EQ(out.size(), static_cast<std::size_t>(4 * kRate) * 2);

    std::vector<float> voice(out.size()), click(out.size());
    source("voice")->read(voice.data(), voice.size() / 2);
    source("clicks")->read(click.data(), click.size() / 2);
    float rawPeak = 0, peak = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        rawPeak = std::max(rawPeak, std::abs(voice[i] + click[i]));
        peak = std::max(peak, std::abs(out[i]));
    }
    EXPECT_GT(rawPeak, 1.3f) << "the plain sum clips";
    EXPECT_LE(peak, AudioLimiter::defaultCeiling);
    EXPECT_GT(peak, 0.85f) << "the peaks are brought to the ceiling, not far below it";

    // Untouched well before each click and once the gain has recovered after it.
    const auto untouched = [&](double from, double to) {
        for (auto i = static_cast<std::size_t>(from * kRate) * 2; i < static_cast<std::size_t>(to * kRate) * 2; ++i) {
            if (std::abs(out[i] - (voice[i] + click[i])) > 1e-6f) return false;
        }
        return true;
    };
    EXPECT_TRUE(untouched(0.0, 0.99));
    EXPECT_TRUE(untouched(2.0, 2.49));
    EXPECT_TRUE(untouched(3.5, 4.0));
    // The voice under a click dips and comes back smoothly: no step between neighbouring samples
    // larger than the tones themselves make.
    double largestStep = 0;
    for (std::size_t i = 2; i < out.size(); i += 2) largestStep = std::max(largestStep, static_cast<double>(std::abs(out[i] - out[i - 2])));
    EXPECT_LT(largestStep, 2 * std::numbers::pi * 2000 / kRate * 0.95 + 2 * std::numbers::pi * 220 / kRate * 0.6);
}

TEST(ExportAudioLimiter, SingleSpikesAndEveryChannelStayUnderTheCeiling) {
    struct Case {
        const char* name;
        std::vector<float> frames;  // interleaved stereo
        std::size_t untouchedUntil;  // samples that come out as they went in
    };
    std::vector<float> spike(2000, 0.0f), rightOnly(2000, 0.2f), notANumber(2000, 0.5f);
    spike[1000] = 3.0f;
    rightOnly[1001] = -1.8f;
    notANumber[600] = std::nanf("");
    // The gain starts easing down one look-ahead (240 frames) before a peak.
    for (const Case& c : {Case{"one sample at 3.0", spike, 2000}, Case{"the right channel alone", rightOnly, 2 * 250},
                          Case{"a sample that is not a number", notANumber, 2000}}) {
        AudioLimiter limiter(2, static_cast<int>(kRate));
        std::vector<float> in = c.frames;
        in.resize(in.size() + limiter.delayFrames() * 2, 0.0f);
        std::vector<float> out(in.size());
        limiter.process(in.data(), out.data(), in.size() / 2);
        for (float v : out) ASSERT_TRUE(std::isfinite(v) && std::abs(v) <= AudioLimiter::defaultCeiling) << c.name << " " << v;
        // Everything comes out, in order, one look-ahead later.
        for (std::size_t i = 0; i < c.untouchedUntil; ++i) {
            const float wanted = std::isfinite(c.frames[i]) ? c.frames[i] : 0.0f;
            if (std::abs(wanted) <= AudioLimiter::defaultCeiling) {
                ASSERT_EQ(out[i + limiter.delayFrames() * 2], wanted) << c.name << " at " << i;
            }
        }
    }
}

}  // namespace
}  // namespace qm
