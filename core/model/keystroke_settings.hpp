#pragma once
// The on-screen keystroke overlay and which key events the user switched off.
#include <cstdint>
#include <set>
#include <string>

#include "core/model/json_coding.hpp"

namespace qm {

struct KeystrokeSettings {
    bool enabled = false;
    double size = 1.0;
    // Single keys without Ctrl, Alt or the command key may be shown, not only shortcuts.
    bool showSingleKeys = false;
    bool showTimeline = false;
    // Positions in the recording's key log of the events the user switched off.
    std::set<std::int64_t> disabledEventIDs;
    // Key-combination texts switched off wherever they occur.
    std::set<std::string> disabledCombos;

    friend bool operator==(const KeystrokeSettings&, const KeystrokeSettings&) = default;
};

template <>
struct JsonCodec<KeystrokeSettings> {
    // The two sets are written as arrays (in ascending order).
    static Json encode(const KeystrokeSettings& v);
    // Every key by the shared rule; duplicates in the arrays collapse into one member.
    static KeystrokeSettings decode(const Json& j);
};

}  // namespace qm
