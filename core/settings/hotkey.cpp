#include "core/settings/hotkey.hpp"

#include "core/package/key_log.hpp"
#include "core/settings/user_defaults.hpp"

namespace qm {

const std::array<std::pair<std::uint32_t, std::string_view>, 27>& namedKeyCodes() {
    static constexpr std::array<std::pair<std::uint32_t, std::string_view>, 27> table{{
        {36, "return"}, {48, "tab"},    {49, "space"},  {51, "delete"},  {53, "esc"},      {117, "forwarddelete"},
        {123, "left"},  {124, "right"}, {125, "down"},  {126, "up"},     {115, "home"},    {119, "end"},
        {116, "pageup"}, {121, "pagedown"}, {76, "enter"}, {122, "f1"}, {120, "f2"},      {99, "f3"},
        {118, "f4"},    {96, "f5"},     {97, "f6"},     {98, "f7"},      {100, "f8"},      {101, "f9"},
        {109, "f10"},   {103, "f11"},   {111, "f12"},
    }};
    return table;
}

const std::array<std::pair<std::uint32_t, std::string_view>, 47>& characterKeyCodes() {
    static constexpr std::array<std::pair<std::uint32_t, std::string_view>, 47> table{{
        {0, "a"},  {1, "s"},  {2, "d"},  {3, "f"},  {4, "h"},  {5, "g"},  {6, "z"},  {7, "x"},
        {8, "c"},  {9, "v"},  {11, "b"}, {12, "q"}, {13, "w"}, {14, "e"}, {15, "r"}, {16, "y"},
        {17, "t"}, {18, "1"}, {19, "2"}, {20, "3"}, {21, "4"}, {22, "6"}, {23, "5"}, {24, "="},
        {25, "9"}, {26, "7"}, {27, "-"}, {28, "8"}, {29, "0"}, {30, "]"}, {31, "o"}, {32, "u"},
        {33, "["}, {34, "i"}, {35, "p"}, {37, "l"}, {38, "j"}, {39, "'"}, {40, "k"}, {41, ";"},
        {42, "\\"}, {43, ","}, {44, "/"}, {45, "n"}, {46, "m"}, {47, "."}, {50, "`"},
    }};
    return table;
}

std::string keyNameForKeyCode(std::uint32_t keyCode) {
    for (const auto& [code, name] : namedKeyCodes())
        if (code == keyCode) return KeyEvent::glyph(name);
    for (const auto& [code, character] : characterKeyCodes())
        if (code == keyCode) return std::string(character);
    return "key" + std::to_string(keyCode);
}

std::string portableKeyName(std::uint32_t keyCode) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 15> names{{
        {"return", "Return"}, {"enter", "Enter"}, {"tab", "Tab"},   {"space", "Space"},   {"delete", "Backspace"},
        {"esc", "Esc"},       {"forwarddelete", "Del"}, {"left", "Left"}, {"right", "Right"}, {"down", "Down"},
        {"up", "Up"},         {"home", "Home"},   {"end", "End"},   {"pageup", "PgUp"},   {"pagedown", "PgDown"},
    }};
    for (const auto& [code, name] : namedKeyCodes()) {
        if (code != keyCode) continue;
        for (const auto& [stored, portable] : names)
            if (stored == name) return std::string(portable);
        std::string function(name);  // "f1" … "f12"
        function[0] = 'F';
        return function;
    }
    for (const auto& [code, character] : characterKeyCodes()) {
        if (code != keyCode) continue;
        std::string key(character);
        if (key[0] >= 'a' && key[0] <= 'z') key[0] = static_cast<char>(key[0] - 'a' + 'A');
        return key;
    }
    return "key" + std::to_string(keyCode);
}

std::string KeyCombo::displayString() const {
    std::string out;
    if (carbonModifiers & CarbonModifier::command) out += "Ctrl+";
    if (carbonModifiers & CarbonModifier::option) out += "Alt+";
    if (carbonModifiers & CarbonModifier::shift) out += "Shift+";
    if (carbonModifiers & CarbonModifier::control) out += "Super+";
    return out + portableKeyName(keyCode);
}

Json JsonCodec<KeyCombo>::encode(const KeyCombo& v) {
    return Json{{"keyCode", v.keyCode}, {"carbonModifiers", v.carbonModifiers}};
}

KeyCombo JsonCodec<KeyCombo>::decode(const Json& j) {
    JsonReader r(j, "A key combination");
    KeyCombo combo;
    combo.keyCode = r.required<std::uint32_t>("keyCode");
    combo.carbonModifiers = r.required<std::uint32_t>("carbonModifiers");
    return combo;
}

std::optional<KeyCombo> defaultCombo(HotkeyAction action) {
    using namespace CarbonModifier;
    switch (action) {
        case HotkeyAction::startStop: return KeyCombo{15, control | command};
        case HotkeyAction::showPicker: return KeyCombo{36, option | command};
        case HotkeyAction::pauseResume: return KeyCombo{35, control | command};
        case HotkeyAction::restart: return std::nullopt;
        case HotkeyAction::flag: return KeyCombo{3, control | option | command};
        case HotkeyAction::prompter: return KeyCombo{47, option | command};
    }
    return std::nullopt;
}

std::string hotkeyStorageKey(HotkeyAction action) { return "hotkey." + std::string(toString(action)); }

std::optional<KeyCombo> storedHotkey(const UserDefaults& defaults, HotkeyAction action) {
    const Json* stored = defaults.value(hotkeyStorageKey(action));
    // Bindings are JSON data: an object, or null for a cleared binding. Anything else under
    // the key is a value of another kind, which counts as never set.
    if (stored == nullptr || !(stored->is_object() || stored->is_null() || stored->is_array()))
        return defaultCombo(action);
    if (stored->is_null()) return std::nullopt;
    try {
        return decodeJson<KeyCombo>(*stored);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::uint32_t carbonModifiersFromEventFlags(std::uint32_t flags) {
    std::uint32_t mask = 0;
    if (flags & EventModifier::ctrl) mask |= CarbonModifier::command;
    if (flags & EventModifier::alt) mask |= CarbonModifier::option;
    if (flags & EventModifier::super) mask |= CarbonModifier::control;
    if (flags & EventModifier::shift) mask |= CarbonModifier::shift;
    return mask;
}

}  // namespace qm
