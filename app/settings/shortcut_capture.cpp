#include "app/settings/shortcut_capture.hpp"

#include <Qt>

#include <cctype>
#include <utility>

#include "platform/input/x11_keysyms.hpp"

namespace qm {

namespace {

// The keysym of a key that has no character, by Qt key.
std::optional<std::uint32_t> namedKeysym(int key) {
    static constexpr std::pair<int, std::uint32_t> table[] = {
        {Qt::Key_Return, 0xff0d}, {Qt::Key_Enter, 0xff8d},    {Qt::Key_Tab, 0xff09},   {Qt::Key_Space, ' '},
        {Qt::Key_Backspace, 0xff08}, {Qt::Key_Escape, 0xff1b}, {Qt::Key_Delete, 0xffff}, {Qt::Key_Left, 0xff51},
        {Qt::Key_Right, 0xff53},  {Qt::Key_Down, 0xff54},     {Qt::Key_Up, 0xff52},    {Qt::Key_Home, 0xff50},
        {Qt::Key_End, 0xff57},    {Qt::Key_PageUp, 0xff55},   {Qt::Key_PageDown, 0xff56}, {Qt::Key_Insert, 0xff63},
    };
    for (const auto& [qtKey, keysym] : table)
        if (qtKey == key) return keysym;
    if (key >= Qt::Key_F1 && key <= Qt::Key_F19) return 0xffbe + static_cast<std::uint32_t>(key - Qt::Key_F1);
    return std::nullopt;
}

// The unshifted character of a shifted one on a US keyboard.
char unshifted(char c) {
    static constexpr std::pair<char, char> table[] = {
        {'!', '1'}, {'@', '2'}, {'#', '3'}, {'$', '4'}, {'%', '5'}, {'^', '6'}, {'&', '7'}, {'*', '8'},
        {'(', '9'}, {')', '0'}, {'_', '-'}, {'+', '='}, {'{', '['}, {'}', ']'}, {'|', '\\'}, {':', ';'},
        {'"', '\''}, {'<', ','}, {'>', '.'}, {'?', '/'}, {'~', '`'},
    };
    for (const auto& [shifted, plain] : table)
        if (shifted == c) return plain;
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

std::optional<std::uint32_t> codeOfKeysym(std::uint32_t keysym) {
    for (std::uint32_t code = 0; code < 128; ++code)
        if (keysymForKeyCode(code) == keysym) return code;
    return std::nullopt;
}

}  // namespace

std::optional<std::uint32_t> storedKeyCodeFor(int qtKey, std::uint32_t nativeKeysym) {
    if (auto named = namedKeysym(qtKey)) return codeOfKeysym(*named);
    if (nativeKeysym > 0x20 && nativeKeysym < 0x7f) {
        if (auto code = codeOfKeysym(static_cast<std::uint32_t>(unshifted(static_cast<char>(nativeKeysym))))) return code;
    }
    if (qtKey > 0x20 && qtKey < 0x7f) return codeOfKeysym(static_cast<std::uint32_t>(unshifted(static_cast<char>(qtKey))));
    return std::nullopt;
}

std::uint32_t storedModifiersFor(std::uint32_t qtModifiers) {
    std::uint32_t mask = 0;
    if (qtModifiers & Qt::ControlModifier) mask |= CarbonModifier::command;
    if (qtModifiers & Qt::ShiftModifier) mask |= CarbonModifier::shift;
    if (qtModifiers & Qt::AltModifier) mask |= CarbonModifier::option;
    if (qtModifiers & Qt::MetaModifier) mask |= CarbonModifier::control;
    return mask;
}

ShortcutDecision decideShortcut(const ShortcutKeyPress& press) {
    if (press.qtKey == Qt::Key_Escape) return {ShortcutDecision::Kind::cancel, std::nullopt};
    if (press.qtKey == Qt::Key_Backspace || press.qtKey == Qt::Key_Delete)
        return {ShortcutDecision::Kind::clear, std::nullopt};
    const std::uint32_t mask = storedModifiersFor(press.qtModifiers);
    if ((mask & (CarbonModifier::command | CarbonModifier::option | CarbonModifier::control)) == 0) return {};
    const auto code = storedKeyCodeFor(press.qtKey, press.nativeKeysym);
    // A modifier pressed alone, or a key no binding can hold: keep waiting for a real key.
    if (!code) return {};
    return {ShortcutDecision::Kind::accept, KeyCombo{*code, mask}};
}

}  // namespace qm
