#pragma once
// The six global hot keys: what each does, how one key combination is described and stored,
// the combination each has out of the box, and how a combination is shown.
//
// Combinations keep the classic stored form (key codes of the ANSI keyboard, and a modifier
// mask with command 0x100, shift 0x200, option 0x800, control 0x1000) so a settings file means
// the same on every machine. On Linux the command modifier is Ctrl, option is Alt, shift is
// Shift and control is Super.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/model/json_coding.hpp"

namespace qm {

class UserDefaults;

enum class HotkeyAction { startStop, showPicker, pauseResume, restart, flag, prompter };

template <>
struct EnumStrings<HotkeyAction> {
    static constexpr std::array<std::pair<HotkeyAction, std::string_view>, 6> names{{
        {HotkeyAction::startStop, "startStop"},
        {HotkeyAction::showPicker, "showPicker"},
        {HotkeyAction::pauseResume, "pauseResume"},
        {HotkeyAction::restart, "restart"},
        {HotkeyAction::flag, "flag"},
        {HotkeyAction::prompter, "prompter"},
    }};
};

namespace CarbonModifier {
constexpr std::uint32_t command = 0x100;  // Ctrl
constexpr std::uint32_t shift = 0x200;    // Shift
constexpr std::uint32_t option = 0x800;   // Alt
constexpr std::uint32_t control = 0x1000; // Super
}  // namespace CarbonModifier

struct KeyCombo {
    std::uint32_t keyCode = 0;
    std::uint32_t carbonModifiers = 0;

    // "Ctrl+Super+R": the held modifiers in the order Ctrl, Alt, Shift, Super, then the key's
    // name in upper case, joined with "+".
    std::string displayString() const;

    friend bool operator==(const KeyCombo&, const KeyCombo&) = default;
};

// {"carbonModifiers": ..., "keyCode": ...}; both keys required, both unsigned 32-bit.
template <>
struct JsonCodec<KeyCombo> {
    static Json encode(const KeyCombo& v);
    static KeyCombo decode(const Json& j);
};

// The combination an action has until the user changes it; none for restart.
std::optional<KeyCombo> defaultCombo(HotkeyAction action);

// "hotkey." followed by the action's stored name.
std::string hotkeyStorageKey(HotkeyAction action);

// The binding stored for an action: no value, or a value that is not JSON data (a text, a
// number, a Boolean), gives the default; JSON null means the user cleared it; data that does
// not decode as a combination means no hot key either.
std::optional<KeyCombo> storedHotkey(const UserDefaults& defaults, HotkeyAction action);

// The keys with a name and the keys that bear one character, by key code.
const std::array<std::pair<std::uint32_t, std::string_view>, 27>& namedKeyCodes();
const std::array<std::pair<std::uint32_t, std::string_view>, 47>& characterKeyCodes();

// The text naming a key: the glyph of a named key ("↩", "F1", "Space"), the character of a
// character key ("r", "."), else "key" and the code in decimal ("key65").
std::string keyNameForKeyCode(std::uint32_t keyCode);
// The key's name in Qt's portable key-sequence text ("Return", "PgUp", "F1", "R", "."), for
// hot-key text; "key" and the code for a key without a name.
std::string portableKeyName(std::uint32_t keyCode);

// Flags of a key event in the X11 core state layout.
namespace EventModifier {
constexpr std::uint32_t shift = 1 << 0;
constexpr std::uint32_t capsLock = 1 << 1;
constexpr std::uint32_t ctrl = 1 << 2;
constexpr std::uint32_t alt = 1 << 3;     // Mod1
constexpr std::uint32_t numLock = 1 << 4; // Mod2
constexpr std::uint32_t super = 1 << 6;   // Mod4
}  // namespace EventModifier

// The stored modifier mask of a key event's flags: Ctrl adds 0x100, Alt 0x800, Super 0x1000,
// Shift 0x200; Caps Lock, Num Lock and every other flag are ignored.
std::uint32_t carbonModifiersFromEventFlags(std::uint32_t flags);

}  // namespace qm
