#include "generated/click_track_builder.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "platform/dsp/vector_ops.hpp"
#include "platform/media/mono_caf_writer.hpp"
#include "core/package/cursor_log.hpp"

namespace qm {

namespace {

// The fixed noise of every click sound: 32-bit xorshift (13, 17, 5) from 0x9E3779B9, giving
// values in [-1, 1) computed in single precision.
class Noise {
public:
    float next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<float>(state_) * 2.3283064e-10f * 2.0f - 1.0f;
    }

private:
    std::uint32_t state_ = 0x9E3779B9u;
};

// A duration in samples: the product in double precision, truncated toward zero.
std::size_t lengthOf(double seconds, double sampleRate) {
    const double samples = seconds * sampleRate;
    return samples > 0 ? static_cast<std::size_t>(samples) : 0;
}

std::vector<float> tap(double sampleRate) {
    std::vector<float> out(lengthOf(0.03, sampleRate));
    const float rate = static_cast<float>(sampleRate);
    Noise noise;
    float lp = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const float t = static_cast<float>(i) / rate;
        const float n = noise.next();
        lp = lp + (n - lp) * 0.35f;
        const float hp = (n - lp) * 0.7f;
        out[i] = (0.5f * std::sin(5654.8667f * t) + hp) * std::exp(t / -0.006f);
    }
    return out;
}

std::vector<float> mechanical(double sampleRate) {
    std::vector<float> out(lengthOf(0.06, sampleRate), 0.0f);
    const float rate = static_cast<float>(sampleRate);
    Noise noise;  // one generator for both bursts
    struct Burst {
        double offset;
        float amplitude;
    };
    for (const Burst burst : {Burst{0.0, 1.0f}, Burst{0.018, 0.6f}}) {
        const std::size_t o = lengthOf(burst.offset, sampleRate);
        float lp = 0;
        for (std::size_t j = 0; o + j < out.size(); ++j) {
            const float t = static_cast<float>(j) / rate;
            const float env = std::exp(t / -0.008f);
            const float n = noise.next();
            const float tone = std::sin(12566.37f * t);
            lp = lp + (n - lp) * 0.5f;
            const float hp = n - lp;
            out[o + j] += (0.25f * tone + hp) * (env * burst.amplitude);
        }
    }
    return out;
}

std::vector<float> soft(double sampleRate) {
    std::vector<float> out(lengthOf(0.05, sampleRate));
    const float rate = static_cast<float>(sampleRate);
    Noise noise;
    float lp = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const float t = static_cast<float>(i) / rate;
        lp = lp + (noise.next() - lp) * 0.22f;
        out[i] = std::min(t / 0.0008f, 1.0f) * std::exp(t / -0.01f) * lp * 2.2f;
    }
    return out;
}

// A time as "%.3f" would print it in the C locale, whatever locale the process runs in.
std::string threeDecimals(double t) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, t, std::chars_format::fixed, 3);
    return std::string(text, result.ptr);
}

std::int64_t startSample(double t) { return static_cast<std::int64_t>(t * ClickTrackBuilder::sampleRate); }

}  // namespace

std::uint64_t fnv1a64(std::string_view bytes, std::uint64_t hash) {
    for (const unsigned char b : bytes) {
        hash ^= b;
        hash *= 0x100000001B3ull;
    }
    return hash;
}

const std::vector<ClickTrackBuilder::Sound>& ClickTrackBuilder::sounds() {
    static const std::vector<Sound> list{{"soft", "Soft"}, {"tap", "Tap"}, {"mechanical", "Mechanical"}};
    return list;
}

std::vector<float> ClickTrackBuilder::sample(std::string_view id, double sampleRate) {
    std::vector<float> sound = id == "tap" ? tap(sampleRate) : id == "mechanical" ? mechanical(sampleRate) : soft(sampleRate);
    const float peak = dsp::maxMagnitude(sound);
    if (peak > 0) dsp::scale(sound, 0.8f / peak);
    return sound;
}

std::string ClickTrackBuilder::fileName(std::string_view soundID, std::span<const ClickEvent> clicks) {
    std::uint64_t hash = fnv1a64(soundID);
    for (const auto& click : clicks) hash = fnv1a64(threeDecimals(click.t), hash);
    char hex[17];
    const auto result = std::to_chars(hex, hex + sizeof hex, hash, 16);
    return "clicks-" + std::string(hex, result.ptr) + ".caf";
}

std::filesystem::path ClickTrackBuilder::build(std::span<const ClickEvent> clicks, double duration, std::string_view soundID,
                                               const std::filesystem::path& directory) {
    const auto url = directory / fileName(soundID, clicks);
    std::error_code error;
    if (std::filesystem::exists(url, error)) return url;

    MonoCafWriter writer(url, sampleRate);
    const auto sound = sample(soundID, sampleRate);
    const auto soundLength = static_cast<std::int64_t>(sound.size());
    // Times come from recorded files: a value that is not a finite number of samples that
    // fits 64 bits is left out rather than converted.
    constexpr double limit = 9.0e18;
    const double samples = duration * sampleRate;
    const std::int64_t total = samples >= 1 && samples < limit ? static_cast<std::int64_t>(samples) : 0;

    std::vector<double> times;
    times.reserve(clicks.size());
    for (const auto& click : clicks) {
        if (std::abs(click.t * sampleRate) < limit) times.push_back(click.t);
    }
    std::sort(times.begin(), times.end());

    std::size_t first = 0;
    std::vector<float> buffer;
    for (std::int64_t chunkStart = 0; chunkStart < total; chunkStart += sampleRate) {
        const std::int64_t len = std::min<std::int64_t>(total - chunkStart, sampleRate);
        buffer.assign(static_cast<std::size_t>(len), 0.0f);
        const std::int64_t chunkEnd = chunkStart + len;
        for (std::size_t i = first; i < times.size(); ++i) {
            const std::int64_t start = startSample(times[i]);
            if (start >= chunkEnd) break;
            if (start + soundLength <= chunkStart) {
                if (i == first) ++first;
                continue;
            }
            for (std::int64_t j = std::max<std::int64_t>(chunkStart - start, 0); j < soundLength; ++j) {
                const std::int64_t at = start + j - chunkStart;
                if (at >= len) break;
                buffer[static_cast<std::size_t>(at)] += sound[static_cast<std::size_t>(j)];
            }
        }
        writer.append(buffer);
    }
    writer.commit();
    return url;
}

}  // namespace qm
