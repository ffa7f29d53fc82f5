#pragma once
// Stored key codes (the ANSI keyboard numbering kept in settings files) to X11 keysyms.
#include <cstdint>
#include <optional>

namespace qm {

// The keysym of the key's unshifted symbol on a US layout ("r" for 15, Return for 36, F1 for
// 122); none for a code with no key here.
std::optional<std::uint32_t> keysymForKeyCode(std::uint32_t keyCode);

}  // namespace qm
