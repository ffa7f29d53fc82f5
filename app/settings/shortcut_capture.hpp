#pragma once
// What a key press means to the shortcut recorder while it waits for a combination: Escape
// gives up, Backspace or Delete clears the binding, a key held with Ctrl, Alt or Super makes
// the new combination (Shift may come along), and anything else is ignored while it waits.
#include <cstdint>
#include <optional>

#include "core/settings/hotkey.hpp"

namespace qm {

struct ShortcutKeyPress {
    int qtKey = 0;                   // Qt::Key
    std::uint32_t qtModifiers = 0;   // Qt::KeyboardModifiers
    std::uint32_t nativeKeysym = 0;  // the X11 keysym when the platform gives one, else 0
};

struct ShortcutDecision {
    enum class Kind { keepWaiting, cancel, clear, accept };
    Kind kind = Kind::keepWaiting;
    std::optional<KeyCombo> combo;  // set for accept
    friend bool operator==(const ShortcutDecision&, const ShortcutDecision&) = default;
};

ShortcutDecision decideShortcut(const ShortcutKeyPress& press);

// The stored key code of a pressed key (the ANSI numbering of settings files); none when the
// key cannot be bound.
std::optional<std::uint32_t> storedKeyCodeFor(int qtKey, std::uint32_t nativeKeysym);

// The stored modifier mask of Qt's modifiers: Ctrl 0x100, Shift 0x200, Alt 0x800, Super 0x1000.
std::uint32_t storedModifiersFor(std::uint32_t qtModifiers);

}  // namespace qm
