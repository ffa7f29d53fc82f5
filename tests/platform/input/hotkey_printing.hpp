#pragma once
// Test messages name hot-key actions by their stored names.
#include <ostream>

#include "core/settings/hotkey.hpp"

namespace qm {
inline void PrintTo(HotkeyAction action, std::ostream* os) { *os << toString(action); }
}  // namespace qm
