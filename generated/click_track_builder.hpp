#pragma once
// An audible click at every recorded mouse click: three synthesised click sounds, and a
// track of the recording's length with the chosen sound at every click time, cached in a
// folder under a name derived from the sound and the click times.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/package/cursor_log.hpp"

namespace qm {

struct ClickTrackBuilder {
    struct Sound {
        std::string id;
        std::string name;
        friend bool operator==(const Sound&, const Sound&) = default;
    };

    static constexpr int sampleRate = 48000;

    // "soft" "Soft", "tap" "Tap", "mechanical" "Mechanical", in this order.
    static const std::vector<Sound>& sounds();

    // One click of the sound `id` at `sampleRate` samples per second (positive and finite),
    // peaking at exactly 0.8. Always the same samples for the same arguments; an id outside
    // the list gives the "soft" sound.
    static std::vector<float> sample(std::string_view id, double sampleRate);

    // The file name the track of `soundID` and `clicks` (in the given order) is kept under:
    // "clicks-" + 64-bit FNV-1a of the id and every click time as "%.3f" (C locale), in
    // lowercase hexadecimal, + ".caf".
    static std::string fileName(std::string_view soundID, std::span<const ClickEvent> clicks);

    // The click track: one channel of floats at 48 kHz, `duration` seconds long, with the
    // sound at every click time (sums are not clipped). An existing file of the same name in
    // `directory` is returned as it is. A new one is written to a temporary file and renamed
    // into place only when complete. Throws MediaError when it cannot be written.
    static std::filesystem::path build(std::span<const ClickEvent> clicks, double duration, std::string_view soundID,
                                       const std::filesystem::path& directory);
};

// 64-bit FNV-1a over `bytes`, continuing from `hash`.
std::uint64_t fnv1a64(std::string_view bytes, std::uint64_t hash = 0xCBF29CE484222325ull);

}  // namespace qm
