#pragma once
// The program's recording controls as the capture sees them: the windows that stay out of a
// recording even when the program's own windows are shown. The window layer reports each
// control window as it shows and hides; the capture reads the list whenever it builds a
// filter, from any thread.
#include <cstdint>
#include <set>

namespace qm {

void setControlWindowShown(std::uint32_t windowID, bool shown);
std::set<std::uint32_t> currentControlWindows();

}  // namespace qm
