#pragma once
// The program's own recording-control windows (its floating panels), which every capture
// leaves out whatever the setting for showing the program's other windows says.
#include <cstdint>
#include <set>

namespace qm {

// Window numbers of the visible floating control panels of this process; main thread only.
std::set<std::uint32_t> ownControlWindowNumbers();

}  // namespace qm
