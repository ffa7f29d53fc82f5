#pragma once
// Keys named by the desktop's own keyboard layout: the kernel reports where a key sits, not
// what it says, so a key's symbol comes from the layout the desktop uses (xkbcommon with the
// system's layout data). The layout is read where each desktop keeps it; "us" when none is
// found or the one found cannot be compiled.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qm {

struct KeyboardLayout {
    std::string layout = "us";
    std::string variant;
    friend bool operator==(const KeyboardLayout&, const KeyboardLayout&) = default;
};

// The first keyboard layout of each place desktops keep it; none when it names none.
// GNOME's input sources as GVariant text ("[('xkb', 'de+nodeadkeys'), ('ibus', 'anthy')]"):
// the first xkb source.
std::optional<KeyboardLayout> layoutFromGnomeSources(std::string_view text);
// KDE Plasma's kxkbrc: LayoutList and VariantList of its [Layout] group.
std::optional<KeyboardLayout> layoutFromKxkbrc(std::string_view text);
// The system's keyboard file (/etc/default/keyboard): XKBLAYOUT and XKBVARIANT.
std::optional<KeyboardLayout> layoutFromDefaultKeyboard(std::string_view text);

// Where the layout is looked for, in this order: the desktop's own setting (GNOME or KDE
// Plasma, from XDG_CURRENT_DESKTOP), XKB_DEFAULT_LAYOUT, the system's keyboard file.
struct KeyboardLayoutSources {
    std::string desktop;  // XDG_CURRENT_DESKTOP
    std::function<std::optional<std::string>()> gnomeSources;    // GNOME's sources, most recent first
    std::function<std::optional<std::string>()> kxkbrc;          // the file's text
    std::function<std::optional<std::string>()> defaultLayout;   // XKB_DEFAULT_LAYOUT
    std::function<std::optional<std::string>()> defaultVariant;  // XKB_DEFAULT_VARIANT
    std::function<std::optional<std::string>()> defaultKeyboard; // the file's text

    // This session's: the environment, GSettings and the files.
    static KeyboardLayoutSources system();
};
KeyboardLayout desktopKeyboardLayout(const KeyboardLayoutSources& sources);

// The unshifted symbol of each key in one layout.
class KeyNames {
public:
    // Compiles the layout; none when xkbcommon or its data cannot make it.
    static std::shared_ptr<KeyNames> make(const KeyboardLayout& layout);
    // The layout, falling back to "us".
    static std::shared_ptr<KeyNames> makeOrUS(const KeyboardLayout& layout);
    ~KeyNames();
    KeyNames(const KeyNames&) = delete;
    KeyNames& operator=(const KeyNames&) = delete;

    // The keysym of a key at its first level (an X keycode: the kernel's code + 8); 0 when
    // the key has none.
    std::uint32_t unshiftedKeysym(std::uint32_t keycode) const;
    const KeyboardLayout& layout() const { return layout_; }

private:
    KeyNames() = default;
    struct Keymap;
    std::unique_ptr<Keymap> keymap_;
    KeyboardLayout layout_;
};

}  // namespace qm
