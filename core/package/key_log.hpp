#pragma once
// Key presses captured while recording (recording/keys.ndjson): the event value with its
// display texts, and the line codec of the log file.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/json_coding.hpp"

namespace qm {

struct KeyEvent {
    double t = 0;                   // source seconds
    std::string key;                // "return", "left", a letter ...
    std::int64_t code = 0;          // the platform's virtual key code
    std::vector<std::string> mods;  // among "cmd", "ctrl", "alt", "shift", "fn"
    bool repeat = false;            // an automatic repeat of a held key

    // True when a shortcut modifier ("cmd", "ctrl" or "alt") is held; shift and fn do not count.
    bool hasCommandModifier() const;
    // What the overlay shows: the held modifiers in portable shortcut form ("Ctrl+Shift+S", "Super+S",
    // "Alt+←"), "cmd" (the Super key) reading Super, followed by the key's glyph.
    std::string label() const;
    // The identity of a shortcut: modifier names in the order ctrl, alt, shift, cmd, fn, then
    // the key in lower case, joined with "+" ("shift+cmd+s").
    std::string combo() const;

    // The display text of a key name: symbols for named keys ("↩", "←", "Space" ...), a single
    // character in upper case, any longer name capitalized ("f5" gives "F5").
    static std::string glyph(std::string_view key);

    friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

// Every key of the object is required on reading.
template <>
struct JsonCodec<KeyEvent> {
    static Json encode(const KeyEvent& v);
    static KeyEvent decode(const Json& j);
};

namespace KeyLogCodec {
// One line of the log: the compact JSON object and a line feed; absent when the event cannot
// be written (a time that is not finite, text that is not UTF-8).
std::optional<std::string> encodeLine(const KeyEvent& event);
// The events of a whole file in time order; lines that do not decode are skipped. Never fails.
std::vector<KeyEvent> decode(std::string_view bytes);
// The decoded file; empty when it cannot be read.
std::vector<KeyEvent> load(const std::filesystem::path& url);
}  // namespace KeyLogCodec

}  // namespace qm
